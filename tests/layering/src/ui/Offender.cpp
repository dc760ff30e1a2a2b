#include <SDL2/SDL.h>
#include "ui/Offender.h"
