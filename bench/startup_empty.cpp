// The empty program the start-up figure compares against: built with the same flags as brivel.
int main() { return 0; }
