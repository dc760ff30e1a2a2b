// A game header that reaches past the engine (the layering check must name each one).
#pragma once
#include <thread>
#  include <mutex>
#include <string>
#include "engine/World.h"
// #include <SDL.h> in a comment is no include
