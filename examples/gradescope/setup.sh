#!/bin/sh
# What Gradescope runs once, as root, to build the autograder's image
# (https://gradescope-autograders.readthedocs.io). The
# autograder zip unpacks to /autograder/source and holds, at its root:
#   setup.sh, run_autograder  these two files
#   raeval/                   raeval's sources, this repository
#   key/                      the key folder: a NAME.ra for each question
#   db/                       the databases the answers are graded over, *.db,
#                             and in db/hidden/ those no student is shown
# Choose the Ubuntu 24.04 base image: the build's presets need CMake 3.25 or
# later, and 22.04's is 3.22.
set -eu

apt-get update
apt-get install -y --no-install-recommends cmake g++ ninja-build

# The program alone, optimised and linked statically; no tests, so no
# GoogleTest.
cd /autograder/source/raeval
cmake --preset program
cmake --build build/program
