# clang with AddressSanitizer and UndefinedBehaviorSanitizer. The runtime is
# the shared one, preloaded into R by the make target, since R itself is not
# instrumented.
CXX = clang++ -std=gnu++14
CXXFLAGS = -g -O1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all
LDFLAGS = -fsanitize=address,undefined -shared-libasan
