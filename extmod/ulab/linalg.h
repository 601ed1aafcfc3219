// Dense matrix routines on row-major float matrices, shared by numpy.linalg, scipy.linalg and
// polyfit. They know nothing of arrays and never raise; callers pass scratch memory.
#pragma once

#include <cstddef>

// Least squares solution x (n) of v (m x n, m >= n) x = rhs (m) by Householder QR; v and rhs
// are overwritten, scratch holds m floats.
void ulab_least_squares(float *v, size_t m, size_t n, float *rhs, float *x, float *scratch);
// Householder QR of r (m x n, overwritten by R with zeros below the diagonal) into q (m x m);
// scratch holds m floats.
void ulab_qr(float *r, size_t m, size_t n, float *q, float *scratch);
// Inverts a (n x n) in place by Gauss-Jordan elimination with partial pivoting; false when a
// is singular. pivots holds n entries.
bool ulab_invert(float *a, size_t n, size_t *pivots);
// The determinant of a (n x n) by elimination with partial pivoting; a is overwritten.
float ulab_determinant(float *a, size_t n);
// The lower Cholesky factor of a symmetric positive definite a (n x n), in place (zeros
// above the diagonal); false when a is not positive definite.
bool ulab_cholesky(float *a, size_t n);
// Eigenvalues w (ascending) and eigenvectors (the columns of v) of a symmetric a (n x n) by
// cyclic Jacobi rotations; a is overwritten. False when the sweeps did not converge.
bool ulab_symmetric_eig(float *a, size_t n, float *w, float *v);
// Solves t x = b (t n x n triangular, or its transpose) for k right-hand sides: b (n x k) is
// overwritten by x. False when a diagonal element is zero.
bool ulab_triangular_solve(const float *t, size_t n, float *b, size_t k, bool lower, bool transposed,
                           bool unit_diagonal);
