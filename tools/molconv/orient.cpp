// The first view: the molecule centred and turned onto its principal axes.
#include <algorithm>
#include <array>
#include <cmath>

#include "convert.h"

namespace molconv {

namespace {

using Vec = std::array<double, 3>;
using Mat = std::array<Vec, 3>;

double dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

Vec cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec scaled(const Vec& a, double k) { return {a[0] * k, a[1] * k, a[2] * k}; }

Vec minus(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }

// Eigenvalues and eigenvectors (columns of `v`) of the symmetric `a`, by
// Jacobi rotations: small, exact enough and always converging.
void jacobi(Mat a, Vec& values, Mat& v) {
  v = {Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 1}};
  for (int sweep = 0; sweep < 64; ++sweep) {
    const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
    if (off < 1e-30) break;
    for (int p = 0; p < 2; ++p)
      for (int q = p + 1; q < 3; ++q) {
        if (std::fabs(a[p][q]) < 1e-300) continue;
        const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
        const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (int k = 0; k < 3; ++k) {  // a := a J
          const double akp = a[k][p], akq = a[k][q];
          a[k][p] = c * akp - s * akq;
          a[k][q] = s * akp + c * akq;
        }
        for (int k = 0; k < 3; ++k) {  // a := J^T a
          const double apk = a[p][k], aqk = a[q][k];
          a[p][k] = c * apk - s * aqk;
          a[q][k] = s * apk + c * aqk;
        }
        for (int k = 0; k < 3; ++k) {
          const double vkp = v[k][p], vkq = v[k][q];
          v[k][p] = c * vkp - s * vkq;
          v[k][q] = s * vkp + c * vkq;
        }
      }
  }
  values = {a[0][0], a[1][1], a[2][2]};
}

// Spreads this close (relative to the largest) count as equal: the axes
// among them are then taken from the file, not from rounding noise.
constexpr double alike = 0.02;

}  // namespace

void orient(Molecule& m, bool keep_axes) {
  if (m.atoms.empty()) return;
  Vec mean{0, 0, 0};
  for (const Atom& a : m.atoms) mean = {mean[0] + a.x, mean[1] + a.y, mean[2] + a.z};
  mean = scaled(mean, 1.0 / double(m.atoms.size()));
  for (Atom& a : m.atoms) a.x -= mean[0], a.y -= mean[1], a.z -= mean[2];
  if (keep_axes) return;

  Mat spread{};
  for (const Atom& a : m.atoms) {
    const Vec p{a.x, a.y, a.z};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) spread[i][j] += p[i] * p[j];
  }
  Vec values;
  Mat vectors;
  jacobi(spread, values, vectors);
  std::array<int, 3> order{0, 1, 2};
  std::sort(order.begin(), order.end(), [&](int i, int j) { return values[i] > values[j]; });
  std::array<Vec, 3> axis;
  std::array<double, 3> value;
  for (int k = 0; k < 3; ++k) {
    axis[k] = {vectors[0][order[k]], vectors[1][order[k]], vectors[2][order[k]]};
    value[k] = values[order[k]];
  }
  if (value[0] <= 0) return;  // every atom at one point

  // Groups of alike spreads get the file's axes projected into their space.
  const Vec file_axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int start = 0; start < 3;) {
    int end = start + 1;
    while (end < 3 && value[end - 1] - value[end] <= alike * value[0]) ++end;
    if (end - start > 1) {
      std::array<Vec, 3> group_basis;
      for (int k = start; k < end; ++k) group_basis[k - start] = axis[k];
      const int size = end - start;
      int filled = 0;
      for (const Vec& f : file_axes) {
        if (filled == size) break;
        // The file axis projected into the group's space, less what earlier
        // chosen axes already cover.
        Vec p{0, 0, 0};
        for (int k = 0; k < size; ++k)
          p = {p[0] + group_basis[k][0] * dot(f, group_basis[k]),
               p[1] + group_basis[k][1] * dot(f, group_basis[k]),
               p[2] + group_basis[k][2] * dot(f, group_basis[k])};
        for (int k = start; k < start + filled; ++k) p = minus(p, scaled(axis[k], dot(p, axis[k])));
        const double len = std::sqrt(dot(p, p));
        if (len < 0.3) continue;
        axis[start + filled] = scaled(p, 1 / len);
        ++filled;
      }
      if (filled < size) {  // cannot happen for a full group; keep the rest orthogonal
        for (int k = start + filled; k < end; ++k) {
          Vec p = group_basis[k - start];
          for (int j = start; j < k; ++j) p = minus(p, scaled(axis[j], dot(p, axis[j])));
          axis[k] = scaled(p, 1 / std::sqrt(dot(p, p)));
        }
      }
    } else {
      // A lone axis points the way of the file axis it lies nearest to.
      int nearest = 0;
      for (int k = 1; k < 3; ++k)
        if (std::fabs(axis[start][k]) > std::fabs(axis[start][nearest]) + 1e-9) nearest = k;
      if (axis[start][nearest] < 0) axis[start] = scaled(axis[start], -1);
    }
    start = end;
  }
  // A proper rotation: the third axis completes a right-handed frame.
  axis[2] = cross(axis[0], axis[1]);
  for (Atom& a : m.atoms) {
    const Vec p{a.x, a.y, a.z};
    a.x = dot(p, axis[0]);
    a.y = dot(p, axis[1]);
    a.z = dot(p, axis[2]);
  }
}

}  // namespace molconv
