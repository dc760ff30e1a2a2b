#include <SDL.h>
#include <curl/curl.h>
