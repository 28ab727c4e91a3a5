/*
 * Hands the command line to SDLFramework and returns its result.
 */
#include "framework/sdl/SDLFramework.h"

int main(int argc, char** argv) {
  SDLFramework framework;
  return framework.run(argc, argv);
}
