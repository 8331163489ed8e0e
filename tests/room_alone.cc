// The program each room is linked into whole, with only the rooms below it,
// so that the build fails where a room reaches one above it.
int main() { return 0; }
