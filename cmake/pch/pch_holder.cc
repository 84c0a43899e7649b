// Compiled only to build a precompiled header that module targets reuse.
int main() { return 0; }
