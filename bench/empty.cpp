// The floor for one run: start-up and exit, nothing else.
int main()
{
	return 0;
}
