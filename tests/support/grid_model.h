// A large model for tests that need the reading or the writing to take a while.
#pragma once

#include <string>

namespace vantrel::test {

// One object of n x n vertices in (n-1)^2 quads: n = 128 writes a PMD file of about 2.6 MB.
// With triangles, each quad is two triangles without texture coordinates: n = 256 gives
// 130,050 faces on 65,536 vertices, an object big enough to be converted on several threads.
inline std::string gridModel(int n, bool triangles = false) {
  std::string mqo = "Metasequoia Document\nFormat Text Ver 1.0\n\nMaterial 1 {\n\t\"m\" col(1 0 0 1)\n}\n";
  mqo += "Object \"grid\" {\n\tdepth 0\n\tvertex " + std::to_string(n * n) + " {\n";
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) mqo += "\t\t" + std::to_string(x) + " " + std::to_string(y) + " 0\n";
  mqo += "\t}\n\tface " + std::to_string((n - 1) * (n - 1) * (triangles ? 2 : 1)) + " {\n";
  for (int y = 0; y + 1 < n; ++y) {
    for (int x = 0; x + 1 < n; ++x) {
      const int a = y * n + x;
      const std::string b = std::to_string(a + 1), c = std::to_string(a + n + 1), d = std::to_string(a + n);
      if (triangles) {
        mqo += "\t\t3 V(" + std::to_string(a) + " " + b + " " + c + ") M(0)\n";
        mqo += "\t\t3 V(" + std::to_string(a) + " " + c + " " + d + ") M(0)\n";
      } else {
        mqo += "\t\t4 V(" + std::to_string(a) + " " + b + " " + c + " " + d + ") M(0) UV(0 0 1 0 1 1 0 1)\n";
      }
    }
  }
  return mqo + "\t}\n}\nEof\n";
}

}  // namespace vantrel::test
