/*
 * Starts the program without a companion and returns runApplication()'s exit code.
 */
#include "app/main/Entry.h"

int main(int argc, char** argv) { return tessora::runApplication(argc, argv); }
