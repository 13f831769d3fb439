# The Debian packages the two set-up commands need, in one place. Sourced by
# run-examples.sh and run-tests.sh.

# Building the programs (PLplot draws hetlod's plots, librsvg and cairo
# render linkprep's pedigree drawings, all found through pkg-config) and
# running examples/ (fastlink runs unknown and mlink on linkprep's output).
examples_packages=(cmake g++ make pkg-config libncurses-dev libplplot-dev plplot-driver-cairo
                   librsvg2-dev libcairo2-dev libssl-dev python3 python3-dbfread fastlink)

# The whole test suite: the examples' packages and what only the tests use.
test_packages=("${examples_packages[@]}"
               libgtest-dev libbenchmark-dev python3-dbf gdal-bin shapelib
               clang libclang-rt-14-dev clang-format tmux groff man-db file dpkg-dev time
               librsvg2-bin libplplot-dev plplot-driver-cairo librsvg2-dev libcairo2-dev
               parallel slurm-wlm munge iproute2)

# ensure_packages PACKAGE...: installs the missing ones with apt-get when run
# as root; otherwise lists them with the command that installs them and exits 1.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [ "$(id -u)" = 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
}
