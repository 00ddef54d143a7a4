// A count of the operator new calls the process has made, so that a
// benchmark can report how many its loop made.
#pragma once

long allocation_count();
