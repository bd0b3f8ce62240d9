// The settings of a shader registry probe: "name = value; name = value",
// where a value is
//   quad              the matrix that maps the unit quad onto the window
//   identity          the identity matrix
//   n1 n2 ...         1 to 16 numbers (separated by spaces or commas)
//   texture r g b a   a small texture of that colour (components 0..1)
// Matrices are given as D3DX takes them (row-major, row vectors).
#pragma once

#include <string>
#include <vector>

namespace shaders {

struct ProbeSetting {
  enum Kind { Matrix, Numbers, Texture };
  std::string name;
  Kind kind;
  float values[16];
  int count;  // numbers given (16 for a matrix, 4 for a texture)
};

// False with a reason for an empty name, a value of no known form, more
// than 16 numbers or a texture without exactly four components.
bool ParseProbeSettings(const char *text, std::vector<ProbeSetting> *settings, std::string *error);

}  // namespace shaders
