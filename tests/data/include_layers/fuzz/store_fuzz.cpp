#include <app/sounds.h>
