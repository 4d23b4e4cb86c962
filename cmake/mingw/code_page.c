/* Prints the ANSI code page that Wine gave this process: the test run checks with it that the
   locale it asked for was taken. */
#include <stdio.h>
#include <windows.h>

int main(void) {
  printf("%u\n", GetACP());
  return 0;
}
