# Real interrupts: a child R runs a long call inside
# tryCatch(interrupt = ), this process sends it SIGINT once the call has
# started, and the child reports what it saw. In the valgrind flavour
# (CALVORN_VALGRIND=1) the child runs under valgrind too, and in the gctorture
# flavour its long call runs under gctorture(TRUE).

on_valgrind <- identical(Sys.getenv("CALVORN_VALGRIND"), "1")
# Under valgrind, an emulator (CALVORN_EMULATED=1, the platform flavours) or
# gctorture, where every allocation (each poll's among them) runs a full
# collection, everything takes tens of times longer, the polls' spacing in
# time too: a second to report is then a measure of the machine, not of the
# polls (a busy host once took 1.3 s).
slow_child <- on_valgrind || identical(Sys.getenv("CALVORN_EMULATED"), "1") ||
  identical(Sys.getenv("CALVORN_GCTORTURE"), "1")

# A child started in the background (system2(wait = FALSE) runs it with "&")
# inherits SIGINT ignored, and R 4.5 then leaves it ignored for native code,
# so the child is started with SIGINT back at its default where GNU env can
# do that, as it is in the R session of a user at a terminal.
sigint_at_default <- local({
  status <- suppressWarnings(system2("env", c("--default-signal=INT", "true"),
                                     stdout = FALSE, stderr = FALSE))
  if (identical(status, 0L)) "env --default-signal=INT " else ""
})

# The child's whole story, one line each in `out`: "interrupted" (or
# "finished" if the call ran to its end), then whether the caller's on.exit()
# ran, then `after` evaluated (deparsed), then "done".
child_script <- function(setup, long, after, out, started, when) {
  sprintf('
    .libPaths(c(%s, .libPaths()))
    suppressPackageStartupMessages(library(calvorn))
    report <- function(...) cat(..., "\\n", sep = "", file = %s, append = TRUE)
    %s
    caller <- function() {
      on.exit(report("on.exit ran"))
      if (%s) gctorture(TRUE)
      on.exit(gctorture(FALSE), add = TRUE)
      %s
    }
    writeLines(as.character(Sys.getpid()), %s)
    status <- tryCatch({ caller(); "finished" }, interrupt = function(condition) {
      cat(format(as.numeric(Sys.time()), digits = 17), file = %s)
      "interrupted"
    })
    report(status)
    report(deparse(%s))
    report("done")',
    deparse(.libPaths()[[1]]), deparse(out), setup, torture, long, deparse(started),
    deparse(when), after)
}

# Starts the child, interrupts it `delay` seconds after it reported its PID
# (by then it is well inside `long`), and returns the seconds from the
# signal to the child's interrupt handler, its lines, and its exit status.
interrupt_child <- function(setup, long, after, delay = 0.5) {
  dir <- tempfile("interrupt-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  files <- file.path(dir, c("child.R", "out", "started", "status", "stderr", "when"))
  names(files) <- c("script", "out", "started", "status", "stderr", "when")
  writeLines(child_script(setup, long, after, files[["out"]], files[["started"]], files[["when"]]),
             files[["script"]])
  r <- shQuote(file.path(R.home("bin"), "R"))
  debugger <- if (on_valgrind) {
    "-d 'valgrind --quiet --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite'"
  } else ""
  command <- sprintf("%s%s %s --vanilla --slave -f %s 2>%s; echo $? >%s", sigint_at_default, r,
                     debugger,
                     shQuote(files[["script"]]), shQuote(files[["stderr"]]),
                     shQuote(files[["status"]]))
  system2("sh", c("-c", shQuote(command)), wait = FALSE)

  slack <- if (slow_child) 20 else 1
  wait_for <- function(path, seconds, pattern = NULL) {
    deadline <- Sys.time() + seconds
    while (Sys.time() < deadline) {
      if (file.exists(path) && file.size(path) > 0 &&
          (is.null(pattern) || any(grepl(pattern, readLines(path, warn = FALSE))))) return(TRUE)
      Sys.sleep(0.01)
    }
    FALSE
  }
  if (!wait_for(files[["started"]], 60 * slack)) stop("the child R did not start")
  pid <- as.integer(readLines(files[["started"]]))
  Sys.sleep(delay * min(slack, 4))  # the call starts right after the PID is written
  signalled <- Sys.time()
  tools::pskill(pid, tools::SIGINT)
  reported <- wait_for(files[["out"]], 30 * slack, "interrupted|finished")
  latency <- as.numeric(difftime(Sys.time(), signalled, units = "secs"))
  if (!reported) tools::pskill(pid, tools::SIGKILL)
  if (file.exists(files[["when"]])) {  # the handler's own clock: no polling of files in it
    latency <- as.numeric(readLines(files[["when"]], warn = FALSE)) - as.numeric(signalled)
  }
  wait_for(files[["status"]], 60 * slack)
  list(
    latency = latency,
    lines = if (file.exists(files[["out"]])) readLines(files[["out"]]) else character(),
    status = if (file.exists(files[["status"]])) readLines(files[["status"]]) else "none",
    stderr = if (file.exists(files[["stderr"]])) readLines(files[["stderr"]]) else character()
  )
}
