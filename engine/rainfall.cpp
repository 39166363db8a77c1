#include "rainfall.h"
