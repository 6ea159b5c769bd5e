// quarryfall-board: the score board's server.
int main() { return 2; }
