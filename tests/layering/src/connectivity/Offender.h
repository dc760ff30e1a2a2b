#pragma once
#include <curl/curl.h>
#include "platform/AndroidJavaObject.h"
