# clang++ told to fuse every a*b+c it can, across statements, ignoring pragmas.
CXX = clang++ -std=gnu++14
CXXFLAGS = -g -O2 -ffp-contract=fast -mfma
