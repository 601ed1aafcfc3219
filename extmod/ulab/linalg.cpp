// Dense matrix routines. Sums of products run in float, as the board's FPU does; pivoting
// and Householder reflections keep the errors near single precision's for small matrices.

#include <cmath>
#include <cstring>

#include "extmod/ulab/linalg.h"

namespace {

// The Householder vector u (rows k.. of scratch) that maps column k of a below row k onto
// -sign(a_kk) |x| e_k, as LAPACK orients it; returns u^T u, or 0 when the column is zero.
float householder(const float *a, size_t rows, size_t cols, size_t k, float *u) {
    float norm = 0.0f;
    for (size_t i = k; i < rows; ++i) {
        u[i] = a[i * cols + k];
        norm += u[i] * u[i];
    }
    if (norm == 0.0f) {
        return 0.0f;
    }
    float head = u[k];
    u[k] += head < 0.0f ? -std::sqrt(norm) : std::sqrt(norm);
    return norm - head * head + u[k] * u[k];
}

// Rows k.. of columns from.. of m (rows x cols) times the reflection I - 2 u u^T / uu.
void reflect_rows(const float *u, float uu, float *m, size_t rows, size_t cols, size_t k, size_t from) {
    for (size_t j = from; j < cols; ++j) {
        float s = 0.0f;
        for (size_t i = k; i < rows; ++i) {
            s += u[i] * m[i * cols + j];
        }
        s = 2.0f * s / uu;
        for (size_t i = k; i < rows; ++i) {
            m[i * cols + j] -= s * u[i];
        }
    }
}

// Columns k.. of every row of q (rows x rows) times the same reflection.
void reflect_cols(const float *u, float uu, float *q, size_t rows, size_t k) {
    for (size_t i = 0; i < rows; ++i) {
        float *row = q + i * rows;
        float s = 0.0f;
        for (size_t j = k; j < rows; ++j) {
            s += row[j] * u[j];
        }
        s = 2.0f * s / uu;
        for (size_t j = k; j < rows; ++j) {
            row[j] -= s * u[j];
        }
    }
}

void swap_rows(float *a, size_t cols, size_t i, size_t j) {
    for (size_t c = 0; c < cols; ++c) {
        float t = a[i * cols + c];
        a[i * cols + c] = a[j * cols + c];
        a[j * cols + c] = t;
    }
}

size_t pivot_row(const float *a, size_t n, size_t k) {
    size_t best = k;
    for (size_t i = k + 1; i < n; ++i) {
        if (std::fabs(a[i * n + k]) > std::fabs(a[best * n + k])) {
            best = i;
        }
    }
    return best;
}

} // namespace

void ulab_least_squares(float *v, size_t m, size_t n, float *rhs, float *x, float *scratch) {
    for (size_t k = 0; k < n; ++k) {
        float uu = householder(v, m, n, k, scratch);
        if (uu != 0.0f) {
            reflect_rows(scratch, uu, v, m, n, k, k);
            reflect_rows(scratch, uu, rhs, m, 1, k, 0);
        }
    }
    for (size_t k = n; k-- > 0;) {
        float s = rhs[k];
        for (size_t j = k + 1; j < n; ++j) {
            s -= v[k * n + j] * x[j];
        }
        float d = v[k * n + k];
        x[k] = d == 0.0f ? 0.0f : s / d;
    }
}

void ulab_qr(float *r, size_t m, size_t n, float *q, float *scratch) {
    for (size_t i = 0; i < m; ++i) {
        for (size_t j = 0; j < m; ++j) {
            q[i * m + j] = i == j ? 1.0f : 0.0f;
        }
    }
    size_t steps = m - 1 < n ? m - 1 : n;
    for (size_t k = 0; m > 0 && k < steps; ++k) {
        float uu = householder(r, m, n, k, scratch);
        if (uu == 0.0f) {
            continue;
        }
        reflect_rows(scratch, uu, r, m, n, k, k);
        reflect_cols(scratch, uu, q, m, k);
        for (size_t i = k + 1; i < m; ++i) {
            r[i * n + k] = 0.0f;
        }
    }
}

bool ulab_invert(float *a, size_t n, size_t *pivots) {
    // In-place Gauss-Jordan: column k of the inverse is built where column k of a was.
    for (size_t k = 0; k < n; ++k) {
        size_t p = pivot_row(a, n, k);
        pivots[k] = p;
        if (a[p * n + k] == 0.0f) {
            return false;
        }
        swap_rows(a, n, k, p);
        float d = 1.0f / a[k * n + k];
        a[k * n + k] = 1.0f;
        for (size_t j = 0; j < n; ++j) {
            a[k * n + j] *= d;
        }
        for (size_t i = 0; i < n; ++i) {
            if (i == k) {
                continue;
            }
            float f = a[i * n + k];
            a[i * n + k] = 0.0f;
            for (size_t j = 0; j < n; ++j) {
                a[i * n + j] -= f * a[k * n + j];
            }
        }
    }
    // Row swaps of a are column swaps of the inverse, undone in reverse order.
    for (size_t k = n; k-- > 0;) {
        if (pivots[k] != k) {
            for (size_t i = 0; i < n; ++i) {
                float t = a[i * n + k];
                a[i * n + k] = a[i * n + pivots[k]];
                a[i * n + pivots[k]] = t;
            }
        }
    }
    return true;
}

float ulab_determinant(float *a, size_t n) {
    float det = 1.0f;
    for (size_t k = 0; k < n; ++k) {
        size_t p = pivot_row(a, n, k);
        if (a[p * n + k] == 0.0f) {
            return 0.0f;
        }
        if (p != k) {
            swap_rows(a, n, k, p);
            det = -det;
        }
        float d = a[k * n + k];
        det *= d;
        for (size_t i = k + 1; i < n; ++i) {
            float f = a[i * n + k] / d;
            for (size_t j = k + 1; j < n; ++j) {
                a[i * n + j] -= f * a[k * n + j];
            }
        }
    }
    return det;
}

bool ulab_cholesky(float *a, size_t n) {
    for (size_t j = 0; j < n; ++j) {
        float d = a[j * n + j];
        for (size_t k = 0; k < j; ++k) {
            d -= a[j * n + k] * a[j * n + k];
        }
        if (!(d > 0.0f)) {
            return false;
        }
        d = std::sqrt(d);
        a[j * n + j] = d;
        for (size_t i = j + 1; i < n; ++i) {
            float s = a[i * n + j];
            for (size_t k = 0; k < j; ++k) {
                s -= a[i * n + k] * a[j * n + k];
            }
            a[i * n + j] = s / d;
        }
        for (size_t k = j + 1; k < n; ++k) {
            a[j * n + k] = 0.0f;
        }
    }
    return true;
}

namespace {

// One Jacobi rotation that zeroes a[p][q], applied to a and accumulated into v.
void jacobi_rotate(float *a, size_t n, float *v, size_t p, size_t q) {
    float apq = a[p * n + q];
    float theta = (a[q * n + q] - a[p * n + p]) / (2.0f * apq);
    float t = (theta >= 0.0f ? 1.0f : -1.0f) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0f));
    float c = 1.0f / std::sqrt(t * t + 1.0f), s = t * c;
    for (size_t k = 0; k < n; ++k) {
        float akp = a[k * n + p], akq = a[k * n + q];
        a[k * n + p] = c * akp - s * akq;
        a[k * n + q] = s * akp + c * akq;
    }
    for (size_t k = 0; k < n; ++k) {
        float apk = a[p * n + k], aqk = a[q * n + k];
        a[p * n + k] = c * apk - s * aqk;
        a[q * n + k] = s * apk + c * aqk;
    }
    for (size_t k = 0; k < n; ++k) {
        float vkp = v[k * n + p], vkq = v[k * n + q];
        v[k * n + p] = c * vkp - s * vkq;
        v[k * n + q] = s * vkp + c * vkq;
    }
}

} // namespace

bool ulab_symmetric_eig(float *a, size_t n, float *w, float *v) {
    for (size_t i = 0; i < n * n; ++i) {
        v[i] = i % (n + 1) == 0 ? 1.0f : 0.0f;
    }
    bool converged = n < 2;
    for (int sweep = 0; sweep < 50 && !converged; ++sweep) {
        float off = 0.0f, scale = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            for (size_t j = 0; j < n; ++j) {
                (i == j ? scale : off) += a[i * n + j] * a[i * n + j];
            }
        }
        if (off <= 1e-12f * scale || off == 0.0f) {
            converged = true;
            break;
        }
        for (size_t p = 0; p < n; ++p) {
            for (size_t q = p + 1; q < n; ++q) {
                if (a[p * n + q] != 0.0f) {
                    jacobi_rotate(a, n, v, p, q);
                }
            }
        }
    }
    for (size_t i = 0; i < n; ++i) {
        w[i] = a[i * n + i];
    }
    // Ascending eigenvalues, the vectors' columns moved with them (insertion sort: n is small).
    for (size_t i = 1; i < n; ++i) {
        for (size_t j = i; j > 0 && w[j] < w[j - 1]; --j) {
            float t = w[j];
            w[j] = w[j - 1];
            w[j - 1] = t;
            for (size_t k = 0; k < n; ++k) {
                t = v[k * n + j];
                v[k * n + j] = v[k * n + j - 1];
                v[k * n + j - 1] = t;
            }
        }
    }
    return converged;
}

bool ulab_triangular_solve(const float *t, size_t n, float *b, size_t k, bool lower, bool transposed,
                           bool unit_diagonal) {
    // Solving with the transpose of a lower matrix is solving with an upper one.
    bool forward = lower != transposed;
    for (size_t step = 0; step < n; ++step) {
        size_t i = forward ? step : n - 1 - step;
        float d = unit_diagonal ? 1.0f : t[i * n + i];
        if (d == 0.0f) {
            return false;
        }
        for (size_t c = 0; c < k; ++c) {
            float s = b[i * k + c];
            for (size_t m = 0; m < step; ++m) {
                size_t j = forward ? m : n - 1 - m;
                s -= (transposed ? t[j * n + i] : t[i * n + j]) * b[j * k + c];
            }
            b[i * k + c] = s / d;
        }
    }
    return true;
}
