// An executable that is only read, never run: it carries a version block, or
// deliberately none.
int main() { return 0; }
