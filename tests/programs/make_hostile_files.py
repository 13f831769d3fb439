#!/usr/bin/python3
"""Writes the large inputs of the case tables into the folder given.

They are too big to keep in git or to spell out in a case table: lines of a
megabyte for each program's reader, and files of many repeated blocks.
"""

import os
import sys

MEGABYTE = 1 << 20


def save(folder, name, data):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    token = b'1' * MEGABYTE
    # One person whose one phenotype is a megabyte long, then an ordinary one.
    save(folder, 'megabyte-phenotype.ped', b'1 1 0 0 1  ' + token + b'\n1 2 0 0 2  34\n')
    # A megabyte of comment, then a person left without a final line feed.
    save(folder, 'megabyte-comment.ped', b'#' + b'x' * MEGABYTE + b'\n1 1 0 0 1  12')
    # A megabyte line of 1 and a blank: one person with one long phenotype
    # of a million and more characters, joined by the single blanks.
    save(folder, 'megabyte-joined.ped', b'1 1 0 0 1  ' + b'1 ' * (MEGABYTE // 2) + b'\n')
    # A parameter file whose lines carry a megabyte of comment and of
    # frequencies beyond the alleles.
    save(folder, 'megabyte-lines.dat',
         b'1 0 0 << ' + b'c' * MEGABYTE + b'\n0 0.0 0.0 0\n1\n3 2 << ' + b'c' * MEGABYTE +
         b'\n0.5 0.5 ' + b'0.1 ' * (MEGABYTE // 4) + b'\n')
    # A file name of a megabyte typed at the input question, then a real one.
    save(folder, 'megabyte-name.txt', b'n' * MEGABYTE + b'\nanswers\nreport\n')
    # A parameter file of 100 loci of one allele, each written as a 14-byte
    # entry, to fill a library up to a file-size limit.
    save(folder, 'locimport-100-loci.dat', b'100 0 0\n0\n1\n' + b'3 1\n1.0\n' * 100)


if __name__ == '__main__':
    main()
