/* Preloaded into a benchmark run: flushes return at once, so the run's time without them
   shows what they cost. */
int fsync(int fd) {
  (void)fd;
  return 0;
}
int fdatasync(int fd) {
  (void)fd;
  return 0;
}
