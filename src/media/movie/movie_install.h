// The movie players' part of start-up wiring: the presentation, geometry and main-loop hooks, and the
// movie built-ins.
#pragma once

void movie_install();
