#pragma once

namespace korvane {

// The whole program: arguments, direction, messages and exit code (0 done,
// 1 an exchange file or the output failed, 2 wrong arguments, 3 the drawing
// could not be read or holds no objects).
int CadConvertMain(int argc, char** argv);

} // namespace korvane
