# g++ told to fuse every a*b+c it can into an FMA instruction.
CXX = g++ -std=gnu++14
CXXFLAGS = -g -O2 -ffp-contract=fast -mfma
