# The package as R builds it, without the interrupt polls: only for the
# benchmark that measures what the polls cost.
CXXFLAGS += -DCALVORN_NO_INTERRUPT_POLLS
