#include <sys/socket.h>
#include <thread>
