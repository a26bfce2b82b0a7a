// Counting a routine's work between two polls for an interrupt: the one
// counter every loop that can run long keeps (the product's regions, the
// scan's names, the sum's table entries). It knows nothing of R, so the
// sum's kernel, which is linked alone for its checks, keeps it too.
#ifndef CALVORN_POLL_COUNTER_H
#define CALVORN_POLL_COUNTER_H

namespace calvorn {

class PollCounter {
 public:
  // A poll is due once `every` units of work are done since the last one.
  explicit PollCounter(long long every) : every_(every) {}

  // Counts `work` more; true when a poll is now due, and the count starts
  // again from the poll.
  bool due_after(long long work) {
    done_ += work;
    if (done_ < every_) return false;
    done_ = 0;
    return true;
  }
  // The work left before the next poll is due: 1 or more.
  long long left() const { return every_ - done_; }
  long long every() const { return every_; }

 private:
  long long every_;
  long long done_ = 0;
};

}  // namespace calvorn

#endif
