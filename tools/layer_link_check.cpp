// The program of a layer's link check (src/layers.cmake): it runs nothing;
// linking it with all of one layer's library is the check.
int main() { return 0; }
