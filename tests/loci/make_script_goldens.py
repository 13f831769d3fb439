#!/usr/bin/python3
"""Writes the expected analysis scripts under tests/fixtures/scripts/.

Every fixed piece is spelled out here as it must appear in the script, and
every value that depends on a case (run orders, fractions, labels) is spelled
out by hand for that case, so these files check the C++ writers rather than
repeat them. Run it only to add a case; review the diff of every file.
"""

import os
import sys

STARS = "*" * 74


def lines(*rows):
    return "".join(row + "\n" for row in rows)


# ---------------------------------------------------------------- DOS form

def dos_header(b):
    return lines(
        "ECHO OFF",
        "BREAK ON",
        "DEL SETUP.LOG",
        "DEL STREAM.DAT",
        "DEL FINAL.DAT",
        "DEL OUTFILE.DAT",
        "",
        f"REM IF EXIST {b}.RES COPY {b}.RES {b}.BAK",
        f"TYPE NUL > {b}.RES",
        "",
        f"REM IF EXIST {b}.OUT COPY {b}.OUT {b}.BAK",
        f"TYPE NUL > {b}.OUT",
        "",
        f"COPY {b}.PPD PPPEDIN.DAT",
        f"COPY {b}.PAR PPDATAIN.DAT",
        "",
    )


DOS_TAIL_ROWS = [
    ":LEXIT",
    "",
    'IF "%1" == "NODELETE" GOTO LEND',
    "DEL STREAM.DAT",
    "DEL IPEDFILE.DAT",
    "DEL PEDFILE.DAT",
    "DEL DATAFILE.DAT",
    "DEL TEMPPED.DAT",
    "DEL TEMPDAT.DAT",
    "DEL DIAGFILE.DAT",
    "DEL SPEEDFILE.DAT",
    "DEL OUTFILE.DAT",
    "DEL FINAL.DAT",
    "DEL STREAM.DAT",
    "DEL $$$SETUP.TMP",
    "DEL SETUP.LOG",
    "DEL PPPEDIN.DAT",
    "DEL PPDATAIN.DAT",
    "DEL MPPEDIN.DAT",
    "DEL MPDATAIN.DAT",
    "DEL IPPEDIN.DAT",
    "DEL IPDATAIN.DAT",
    "DEL MIPEDIN.DAT",
    "DEL MIDATAIN.DAT",
    ":LEND",
]


def dos_mlink(b, p, n, shown, locus, fractions):
    s = "ECHO. \nECHO. \nECHO " + STARS + "\nECHO Run   1 - MLINK : " + shown
    s += "\nECHO Run   1 - MLINK : " + shown
    s += f">> {b}.RES\nECHO " + STARS + "\nECHO. \n"
    s += f"ECHO MLINK PPPEDIN.DAT PPDATAIN.DAT SETUP.LOG {n} 0 1 2 1 7 > $$$SETUP.TMP\n"
    s += "ECHO " + locus
    s += ">> $$$SETUP.TMP\nECHO 0 " + fractions
    s += lines(
        ">> $$$SETUP.TMP",
        "ECHO 0.001 2.0 1.0 >> $$$SETUP.TMP",
        "ECHO 0.01 2.0 1.0 >> $$$SETUP.TMP",
        "ECHO 0.05 2.0 1.0 >> $$$SETUP.TMP",
        "ECHO 0.1 2.0 1.0 >> $$$SETUP.TMP",
        "ECHO 0.2 2.0 1.0 >> $$$SETUP.TMP",
        "ECHO 0.3 2.0 1.0 >> $$$SETUP.TMP",
        "ECHO 0.4 2.0 1.0 >> $$$SETUP.TMP",
        f"{p}SETUP @$$$SETUP.TMP",
        "IF ERRORLEVEL 1 GOTO L1",
        f"TYPE SETUP.LOG >> {b}.RES",
        f"TYPE STREAM.DAT >> {b}.OUT",
        'IF "%1" == "NODELETE" GOTO L0',
        "DEL $$$SETUP.TMP",
        "DEL SETUP.LOG",
        "DEL STREAM.DAT",
        ":L0",
        f"{p}UNKNOWN",
        "IF ERRORLEVEL 2 GOTO L1",
        "IF ERRORLEVEL 1 GOTO LEXIT",
        f"{p}MLINK",
        "IF ERRORLEVEL 2 GOTO L1",
        "IF ERRORLEVEL 1 GOTO LEXIT",
        f"TYPE OUTFILE.DAT >> {b}.RES",
        f"TYPE STREAM.DAT >> {b}.OUT",
        'IF "%1" == "NODELETE" GOTO L1',
        "DEL IPEDFILE.DAT",
        "DEL PEDFILE.DAT",
        "DEL DATAFILE.DAT",
        "DEL SPEEDFILE.DAT",
        "DEL OUTFILE.DAT",
        "DEL STREAM.DAT",
        ":L1",
        "",
        *DOS_TAIL_ROWS,
    )
    return s


def dos_linkmap_run(b, p, n, ratio, run):
    number, shown, v, locus, fractions, c = run
    s = "ECHO \nECHO. \nECHO " + STARS + f"\nECHO Run   {number} - LINKMAP : " + shown
    s += f"\nECHO Run   {number} - LINKMAP : " + shown
    s += f" >> {b}.RES\n"
    s += "ECHO " + STARS + "\nECHO. \n"
    s += f"ECHO LINKMAP PPPEDIN.DAT PPDATAIN.DAT SETUP.LOG {n} 1 1 {v} 5 > $$$SETUP.TMP\nECHO. " + locus
    s += ">> $$$SETUP.TMP\nECHO " + fractions
    s += lines(
        ">> $$$SETUP.TMP",
        f"ECHO {ratio} >> $$$SETUP.TMP",
        f"{p}SETUP @$$$SETUP.TMP",
        f"IF ERRORLEVEL 1 GOTO L{c + 1}",
        f"TYPE SETUP.LOG >> {b}.RES",
        f"TYPE STREAM.DAT >> {b}.OUT",
        f'IF "%1" == "NODELETE" GOTO L{c}',
        "DEL $$$SETUP.TMP",
        "DEL SETUP.LOG",
        "DEL STREAM.DAT",
        f":L{c}",
    )
    s += lines(
        f"{p}UNKNOWN",
        f"IF ERRORLEVEL 2 GOTO L{c + 1}",
        "IF ERRORLEVEL 1 GOTO LEXIT",
        f"{p}LINKMAP",
        f"IF ERRORLEVEL 2 GOTO L{c + 1}",
        "IF ERRORLEVEL 1 GOTO LEXIT",
        f"TYPE OUTFILE.DAT >> {b}.RES",
        f"TYPE STREAM.DAT >> {b}.OUT",
        f'IF "%1" == "NODELETE" GOTO L{c + 1}',
        "DEL IPEDFILE.DAT",
        "DEL PEDFILE.DAT",
        "DEL DATAFILE.DAT",
        "DEL SPEEDFILE.DAT",
        "DEL OUTFILE.DAT",
        "DEL STREAM.DAT",
        f":L{c + 1}",
        "",
    )
    return s


def dos_linkmap(b, p, n, ratio, runs):
    s = "".join(dos_linkmap_run(b, p, n, ratio, run) for run in runs)
    return s + "\n".join(DOS_TAIL_ROWS)


def dos(text):
    return text.replace("\n", "\r\n")


# Four loci DIS M1 M2 M3, rho(0) = 0.1, rho(1) = 0.001: position 2 is left out.
# (number, shown order, v, locus order, fractions, label counter)
FOUR_RUNS = [
    (1, "[DIS] M1 M2 M3 ", "0.000", "1 2 3 4 ", "0.5 0.100 0.001 ", 0),
    (2, "M1 [DIS] M2 M3 ", "0.100", "2 1 3 4 ", "0 0.100 0.001 ", 2),
    (4, "M1 M2 M3 [DIS] ", "0.500", "2 3 4 1 ", "0.100 0.001 0 ", 4),
]

# ---------------------------------------------------------------- Unix forms

def unix_cp(b):
    return f"cp {b}.ppd pppedin \ncp {b}.par ppdatain \n\n"


def lsp_header(b):
    return lines(
        "rm -f setup.log stream stream.dat final final.dat final \\",
        "    pedfile pedfile.dat pedfile ipedfile.dat outfile.dat outfile \\",
        f"    speedfile speedfile.dat {b}.res {b}.out ",
        "",
    ) + unix_cp(b)


LSP_TAIL = lines(
    'if test "$1" != "nodelete" ',
    "   then ",
    "   rm -f stream pedfile ipedfile datafile tempped tempdat diagfile speedfile outfile \\",
    "final stream pppedin ppdatain ippedin ipdatain mppedin mpdatain mipedin midatain \\",
    "pedfile.dat ipedfile.dat speedfile.dat datafile.dat outfile.dat stream.dat \\",
    "   setup.tmp setup.log ",
    "fi ",
)


def lsp_mlink(b, n, shown, locus, fractions, ratio_is_one, ratio):
    s = 'echo "' + STARS + '"\necho Run   1 - MLINK : ' + shown
    s += "\n echo Run   1 - MLINK : " + shown
    s += f">> {b}.res\necho \"" + STARS + '"\necho \n'
    s += f"lsp mlink pppedin ppdatain {n} \\\n   " + locus
    s += "\\\n   0 0 " if ratio_is_one else "\\\n   1 0 "
    s += fractions
    s += "1 2 1 7 \\\n" if ratio_is_one else f"1 {ratio} 2 1 7 \\\n"
    s += lines(
        "0.001 2.0 1.0 \\",
        "0.01 2.0 1.0 \\",
        "0.05 2.0 1.0 \\",
        "0.1 2.0 1.0 \\",
        "0.2 2.0 1.0 \\",
        "0.3 2.0 1.0 \\",
        "0.4 2.0 1.0 ",
        "if [ $? = '0' -o $? = '1' ]",
        "then",
        f"   cat lsp.log >> {b}.res",
        f"   cat lsp.stm >> {b}.out",
    )
    s += lines(
        "   unknown",
        "   if [ $? = '0' ]",
        "   then",
        "   mlink",
        "   if [ $? = '0' ]",
        "   then",
        f"     cat outfile.dat >> {b}.res",
        f"     cat stream.dat >> {b}.out",
        "     fi",
        "     fi",
        "fi",
        "",
    )
    return s


def lsp_linkmap_run(b, n, ratio, run, first):
    number, shown, v, locus, fractions, _ = run
    s = 'echo "' + STARS + f'"\necho Run   {number} - LINKMAP : ' + shown
    s += f"\necho Run   {number} - LINKMAP : " + shown
    s += f" >> {b}.res\n"
    s += 'echo "' + STARS + '"\necho \n'
    s += "lsp linkmap " + ("pppedin" if first else "=") + f" ppdatain \\\n  {n} \\\n" + locus
    s += f"\\\n  1  {v} 5 1 \\\n   " + fractions
    s += f"\\\n  {ratio} \n"
    s += f"if [ $? = '0' -o $? = '1' ]\nthen\n   cat lsp.log >> {b}.res\n   cat lsp.stm >> {b}.out\n"
    if first:
        s += "   unknown\n   if [ $? = '0' ]\n   then\n"
    s += "   linkmap\n   if [ $? = '0' ]\n   then\n"
    s += f"     cat outfile.dat >> {b}.res\n     cat stream.dat >> {b}.out\n     fi\n"
    s += ("   fi\n" if first else "") + "fi\n\n"
    return s


def setup_header(b):
    return lines(
        "for fn in setup.log stream stream.dat final final.dat final \\",
        "    pedfile pedfile.dat pedfile ipedfile.dat outfile.dat outfile \\",
        f"    speedfile speedfile.dat {b}.res {b}.out ",
        "do ",
        "if test -s $fn ",
        "then rm $fn ",
        "fi ",
        "done ",
        "",
    ) + unix_cp(b)


SETUP_TAIL = lines(
    'if test "$1" != "nodelete" ',
    "   then ",
    "   for fn in stream pedfile ipedfile datafile tempped tempdat diagfile speedfile outfile \\",
    "final stream pppedin ppdatain ippedin ipdatain mppedin mpdatain mipedin midatain \\",
    "pedfile.dat ipedfile.dat speedfile.dat datafile.dat outfile.dat stream.dat \\",
    "   setup.tmp setup.log ",
    "   do ",
    "   if test -s $fn ",
    "      then rm $fn ",
    "   fi ",
    "   done ",
    "fi ",
)


def setup_after_setup(b):
    return [
        "   then ",
        "   for fn in stream pedfile datafile ",
        "   do ",
        "   if test -s $fn ",
        "   then cp $fn $fn.dat ",
        "   fi ",
        "   done ",
        f"   cat setup.log >> {b}.res",
        f"   cat stream.dat >> {b}.out",
        '   if test "$1" != "nodelete" ',
        "      then ",
        "      rm setup.tmp",
        "      rm setup.log",
    ]


def setup_analysis(b, p, program):
    return lines(
        f"   if {p}unknown",
        "      then ",
        "      for fn in ipedfile speedfile ",
        "        do ",
        "        if test -s $fn ",
        "         then cp $fn $fn.dat ",
        "        fi ",
        "        done ",
        f"      if {p}{program}",
        "         then ",
        "         for fn in outfile stream ",
        "           do ",
        "           if test -s $fn ",
        "             then cp $fn $fn.dat ",
        "           fi ",
        "           done ",
        f"         cat outfile.dat >> {b}.res",
        f"         cat stream.dat >> {b}.out",
        "      fi ",
        "   fi ",
        "fi ",
    )


def setup_mlink(b, p, n, shown, locus, fractions):
    s = 'echo "' + STARS + '"\necho Run   1 - MLINK : ' + shown
    s += "\n echo Run   1 - MLINK : " + shown
    s += f">> {b}.res\necho \"" + STARS + '"\necho \n'
    s += f"echo mlink pppedin ppdatain setup.log {n} 0 1 2 1 7 > setup.tmp\n"
    s += "echo " + locus
    s += ">> setup.tmp\necho 0 " + fractions
    s += lines(
        ">> setup.tmp",
        "echo 0.001 2.0 1.0 >> setup.tmp",
        "echo 0.01 2.0 1.0 >> setup.tmp",
        "echo 0.05 2.0 1.0 >> setup.tmp",
        "echo 0.1 2.0 1.0 >> setup.tmp",
        "echo 0.2 2.0 1.0 >> setup.tmp",
        "echo 0.3 2.0 1.0 >> setup.tmp",
        "echo 0.4 2.0 1.0 >> setup.tmp",
        f"if {p}setup @setup.tmp",
        *setup_after_setup(b),
        "      rm stream.dat",
        "   fi ",
    )
    return s + setup_analysis(b, p, "mlink")


def setup_linkmap_run(b, p, n, option, ratio, run):
    number, shown, v, locus, fractions, _ = run
    s = 'echo "' + STARS + f'"\necho Run   {number} - LINKMAP : ' + shown
    s += f"\necho Run   {number} - LINKMAP : " + shown
    s += f" >> {b}.res\n"
    s += 'echo "' + STARS + '"\necho \n'
    s += f"echo linkmap pppedin ppdatain setup.log {n} {option} 1 {v} 5 > setup.tmp\necho " + locus
    s += ">> setup.tmp\necho " + fractions
    s += lines(
        ">> setup.tmp",
        f"echo {ratio} >> setup.tmp",
        f"if {p}setup @setup.tmp",
        *setup_after_setup(b),
        "      rm stream",
        "   fi ",
    )
    return s + setup_analysis(b, p, "linkmap")


# ---------------------------------------------------------------- cases

def cases():
    yield "dos_mlink_two.bat", dos(
        dos_header("RUN") + dos_mlink("RUN", "", 2, "DIS M1 ", "1 2 ", ""))
    yield "dos_linkmap_four_link.bat", dos(
        dos_header("RUN") + dos_linkmap("RUN", "C:\\LINK\\", 4, "1.00", FOUR_RUNS))
    yield "dos_linkmap_four_nodir.bat", dos(
        dos_header("four") + dos_linkmap("four", "", 4, "2.50", FOUR_RUNS))
    yield "dos_mlink_only_five.bat", dos(
        dos_header("RUN") + dos_mlink("RUN", "C:\\LINK\\", 5, "DIS M1 M2 M3 M4 ",
                                      "1 2 3 4 5 ", "0.0500 0.1000 0.2500 "))
    yield "lsp_mlink_ratio1.sh", (
        lsp_header("run") + lsp_mlink("run", 2, "dis m1 ", "1 2 ", "", True, None) + LSP_TAIL)
    yield "lsp_mlink_ratio2.sh", (
        lsp_header("run") + lsp_mlink("run", 2, "dis m1 ", "1 2 ", "", False, "2.0000") + LSP_TAIL)
    yield "lsp_linkmap_three_runs.sh", (
        lsp_header("run")
        + "".join(lsp_linkmap_run("run", 4, "1.500", run, run is FOUR_RUNS[0]) for run in FOUR_RUNS)
        + LSP_TAIL)
    yield "setup_linkmap_option3.sh", (
        setup_header("run")
        + "".join(setup_linkmap_run("run", "/opt/link/", 4, 3, "1.00", run) for run in FOUR_RUNS)
        + SETUP_TAIL)
    yield "setup_mlink_two.sh", (
        setup_header("run") + setup_mlink("run", "", 2, "dis m1 ", "1 2 ", "") + SETUP_TAIL)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "scripts")
    os.makedirs(out, exist_ok=True)
    for name, text in cases():
        with open(os.path.join(out, name), "wb") as f:
            f.write(text.encode("ascii"))
        print(name, file=sys.stderr)


if __name__ == "__main__":
    main()
