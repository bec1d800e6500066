#include "installer/engine/tests/engine_fixture.h"
