// scipy.optimize: bisect, newton (the secant method without a derivative) and fmin (the
// Nelder-Mead simplex). The iterations run in double; the function sees the board's floats.

#include <cmath>

#include "extmod/ulab/matrix.h"
#include "py/argcheck.h"
#include "py/objmodule.h"
#include "py/runtime.h"

namespace {

// Finds roots and minima of a Python callable by repeated evaluation. bisect and newton evaluate
// through call and stop through converged, and raise RuntimeError when the iterations run out.
// fmin keeps its state in a simplex_t: value_at evaluates a point, step replaces the worst point
// or shrinks the simplex, and order sorts the points again. step relies on that sorting, so order
// has to run before the first step and after each one. Unlike the root finders, fmin returns its
// best point when the iterations run out.
double call(kt_obj_t f, double x) { return kt_obj_get_float(kt_call_function_1(f, kt_obj_new_float((float)x))); }

// A float carries about seven digits, so a step below that is as converged as it can be.
bool converged(double step, double x, double tol, double rtol) {
    // The second test takes over for large x: at x = 100 a step of 2e-5 is accepted even if tol is
    // 2.4e-7 and rtol is 0. At x = 0 only tol counts.
    return std::fabs(step) <= tol + rtol * std::fabs(x) || std::fabs(step) <= 2e-7 * std::fabs(x);
}

kt_obj_t optimize_bisect(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_f, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_a, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_b, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_xtol, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_maxiter, KT_ARG_INT, {.u_int = 100}},
    };
    kt_arg_val_t v[5];
    kt_arg_parse_all(n_args, pos, kw, 5, allowed, v);
    kt_obj_t f = v[0].u_obj;
    double a = kt_obj_get_float(v[1].u_obj), b = kt_obj_get_float(v[2].u_obj);
    // KT_OBJ_NULL marks an argument that was not passed.
    double xtol = v[3].u_obj == KT_OBJ_NULL ? 2.4e-7 : kt_obj_get_float(v[3].u_obj);
    double fa = call(f, a), fb = call(f, b);
    // A zero product passes this test, and the two checks below then return the end that is a
    // root.
    if (fa * fb > 0.0) {
        kt_raise_ValueError(KT_ERROR_TEXT("f(a) and f(b) must have different signs"));
    }
    if (fa == 0.0) {
        return kt_obj_new_float((float)a);
    }
    if (fb == 0.0) {
        return kt_obj_new_float((float)b);
    }
    // step is signed, so a may lie above b. For f = x - 1.5 on [0, 2], the first mid is 1 with f =
    // -0.5, so a becomes 1; the next mid is 1.5, where f is 0, and it is returned.
    double step = b - a, mid = a;
    for (kt_int_t i = 0; i < v[4].u_int; ++i) {
        step *= 0.5;
        mid = a + step;
        double fm = call(f, mid);
        // fa is not updated when a moves, because only its sign is used and a moves only to points
        // where f has that sign or is zero. Otherwise a stays, and the halved step alone shortens
        // the interval.
        if (fm * fa >= 0.0) {
            a = mid;
        }
        if (fm == 0.0 || converged(step, mid, xtol, 0.0)) {
            return kt_obj_new_float((float)mid);
        }
    }
    // Also reached when maxiter is zero or negative, since the loop then never runs.
    kt_raise_msg(&kt_type_RuntimeError, KT_ERROR_TEXT("bisect failed to converge"));
}
KT_DEFINE_CONST_FUN_OBJ_KW(optimize_bisect_obj, 3, optimize_bisect);

kt_obj_t optimize_newton(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_func, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_x0, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_fprime, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
        {KT_QSTR_tol, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_maxiter, KT_ARG_INT, {.u_int = 50}},
        {KT_QSTR_rtol, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
    };
    kt_arg_val_t v[6];
    kt_arg_parse_all(n_args, pos, kw, 6, allowed, v);
    kt_obj_t f = v[0].u_obj, fprime = v[2].u_obj;
    double tol = v[3].u_obj == KT_OBJ_NULL ? 1.48e-8 : kt_obj_get_float(v[3].u_obj);
    double rtol = v[5].u_obj == KT_OBJ_NULL ? 0.0 : kt_obj_get_float(v[5].u_obj);
    double p0 = kt_obj_get_float(v[1].u_obj);
    // With a derivative this is Newton's method from x0 alone; without one, slopes come from two
    // points.
    if (fprime != kt_const_none) {
        for (kt_int_t i = 0; i < v[4].u_int; ++i) {
            double fval = call(f, p0);
            // At an exact root the derivative is not called; the 1.0 only fills the variable.
            double fder = fval == 0.0 ? 1.0 : call(fprime, p0);
            // A zero slope gives no next point and would divide by zero, so the current p0 is
            // returned as it stands.
            if (fval == 0.0 || fder == 0.0) {
                return kt_obj_new_float((float)p0);
            }
            double p = p0 - fval / fder;
            // p is returned on the size of the step alone; f is not evaluated there.
            if (converged(p - p0, p, tol, rtol)) {
                return kt_obj_new_float((float)p);
            }
            p0 = p;
        }
    } else {
        // The secant method from x0 and a point a little beside it.
        double p1 = p0 * (1.0 + 1e-4);
        // The fixed part keeps the two points apart when x0 is 0, where the relative part
        // vanishes: 0 gives 0.0001, 1 gives 1.0002 and -1 gives -1.0002.
        p1 += p1 >= 0.0 ? 1e-4 : -1e-4;
        double q0 = call(f, p0), q1 = call(f, p1);
        // p1 should be the better estimate, the one with the smaller |f|, since each new step is
        // measured from it.
        if (std::fabs(q1) < std::fabs(q0)) {
            double t = p0;
            p0 = p1;
            p1 = t;
            t = q0;
            q0 = q1;
            q1 = t;
        }
        for (kt_int_t i = 0; i < v[4].u_int; ++i) {
            // Equal values make the secant horizontal, and the formula below would divide by zero.
            // The midpoint is returned instead, whether or not f is near zero there.
            if (q1 == q0) {
                return kt_obj_new_float((float)((p0 + p1) / 2.0));
            }
            // Both forms are the same secant formula; the choice keeps the ratio of the values
            // within -1 to 1. For f = x^2 - 2 with p0 = 2, q0 = 2, p1 = 1, q1 = -1 the second form
            // gives (0.5 * 2 + 1) / 1.5 = 1.333.
            double p = std::fabs(q1) > std::fabs(q0) ? (-q0 / q1 * p1 + p0) / (1.0 - q0 / q1)
                                                     : (-q1 / q0 * p0 + p1) / (1.0 - q1 / q0);
            if (converged(p - p1, p, tol, rtol)) {
                return kt_obj_new_float((float)p);
            }
            // The older point is dropped, so each round costs one new evaluation. The pair need
            // not bracket the root.
            p0 = p1;
            q0 = q1;
            p1 = p;
            q1 = call(f, p1);
        }
    }
    kt_raise_msg_varg(&kt_type_RuntimeError, KT_ERROR_TEXT("Failed to converge after %d iterations"),
                      (int)v[4].u_int);
}
KT_DEFINE_CONST_FUN_OBJ_KW(optimize_newton_obj, 2, optimize_newton);

// ---- fmin --------------------------------------------------------------------------------------

struct simplex_t {
    kt_obj_t f;
    // The number of coordinates. Point i starts at points + i * n, so the last one starts at
    // points + n * n.
    size_t n;
    bool scalar;        // x0 was a number: f takes numbers
    ulab_ndarray_t *x;  // the argument array handed to f
    double *points;     // n + 1 points of n coordinates
    // values[i] belongs to point i and must move with it. After order, values[0] is the lowest and
    // values[n] the highest.
    double *values;
};

double value_at(const simplex_t *s, const double *p) {
    if (s->scalar) {
        return call(s->f, p[0]);
    }
    // The same array object is refilled for each evaluation, so a function that keeps its argument
    // sees it change.
    float *x = ulab_floats(s->x);
    for (size_t i = 0; i < s->n; ++i) {
        x[i] = (float)p[i];
    }
    return kt_obj_get_float(kt_call_function_1(s->f, KT_OBJ_FROM_PTR(s->x)));
}

// The points in order of their values, lowest first (insertion sort: n is small).
void order(simplex_t *s) {
    size_t n = s->n;
    for (size_t i = 1; i <= n; ++i) {
        // The strict comparison leaves equal values in place, and a value and its point are
        // swapped together. Values 3, 1, 2 become 1, 3, 2 and then 1, 2, 3.
        for (size_t j = i; j > 0 && s->values[j] < s->values[j - 1]; --j) {
            double t = s->values[j];
            s->values[j] = s->values[j - 1];
            s->values[j - 1] = t;
            for (size_t k = 0; k < n; ++k) {
                t = s->points[j * n + k];
                s->points[j * n + k] = s->points[(j - 1) * n + k];
                s->points[(j - 1) * n + k] = t;
            }
        }
    }
}

// centroid + t (centroid - worst), into out.
void along(const simplex_t *s, const double *centroid, double t, double *out) {
    // The last point is the worst only while the simplex is sorted.
    const double *worst = s->points + s->n * s->n;
    for (size_t k = 0; k < s->n; ++k) {
        out[k] = centroid[k] + t * (centroid[k] - worst[k]);
    }
}

// Measures the largest coordinate distance and the largest value difference from the best point.
// Both must be within tolerance, so a flat function does not stop the search while the simplex is
// still wide.
bool small_enough(const simplex_t *s, double xatol, double fatol) {
    double dx = 0.0, df = 0.0;
    for (size_t i = 1; i <= s->n; ++i) {
        df = std::fmax(df, std::fabs(s->values[i] - s->values[0]));
        for (size_t k = 0; k < s->n; ++k) {
            dx = std::fmax(dx, std::fabs(s->points[i * s->n + k] - s->points[k]));
        }
    }
    return dx <= xatol && df <= fatol;
}

// Leaves the simplex unsorted; the caller of step has to run order afterwards.
void replace_worst(simplex_t *s, const double *p, double value) {
    for (size_t k = 0; k < s->n; ++k) {
        s->points[s->n * s->n + k] = p[k];
    }
    s->values[s->n] = value;
}

// One Nelder-Mead step: reflect, expand, contract or shrink.
void step(simplex_t *s, double *scratch) {
    size_t n = s->n;
    // scratch holds three rows of n doubles, and e serves for both the expanded and the contracted
    // point.
    double *centroid = scratch, *r = scratch + n, *e = scratch + 2 * n;
    for (size_t k = 0; k < n; ++k) {
        double sum = 0.0;
        // The sum stops before point n, so the worst point does not enter the centroid.
        for (size_t i = 0; i < n; ++i) {
            sum += s->points[i * n + k];
        }
        centroid[k] = sum / (double)n;
    }
    // With the centroid at 0 and the worst point at 1 on a line, reflection gives -1, expansion
    // -2, outside contraction -0.5 and inside contraction 0.5.
    along(s, centroid, 1.0, r);
    double fr = value_at(s, r);
    // A new best point suggests a good direction, so twice the distance is tried and the better of
    // the two is kept.
    if (fr < s->values[0]) {
        along(s, centroid, 2.0, e);
        double fe = value_at(s, e);
        fe < fr ? replace_worst(s, e, fe) : replace_worst(s, r, fr);
        return;
    }
    // Better than the second worst is enough to accept the reflection. With n = 1 that point is
    // also the best, so this branch is never taken.
    if (fr < s->values[n - 1]) {
        replace_worst(s, r, fr);
        return;
    }
    // If the reflection at least beats the worst point, the contraction stays on its side;
    // otherwise it falls between the centroid and the worst point.
    bool outside = fr < s->values[n];
    along(s, centroid, outside ? 0.5 : -0.5, e);
    double fc = value_at(s, e);
    if (outside ? fc <= fr : fc < s->values[n]) {
        replace_worst(s, e, fc);
        return;
    }
    // Nothing helped, so every point except the best moves halfway towards it, at a cost of n
    // evaluations.
    for (size_t i = 1; i <= n; ++i) {
        for (size_t k = 0; k < n; ++k) {
            s->points[i * n + k] = s->points[k] + 0.5 * (s->points[i * n + k] - s->points[k]);
        }
        s->values[i] = value_at(s, s->points + i * n);
    }
}

kt_obj_t optimize_fmin(size_t n_args, const kt_obj_t *pos, kt_map_t *kw) {
    static constinit const kt_arg_t allowed[] = {
        {KT_QSTR_func, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_x0, KT_ARG_OBJ | KT_ARG_REQUIRED, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_xatol, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_fatol, KT_ARG_OBJ, {.u_obj = KT_OBJ_NULL}},
        {KT_QSTR_maxiter, KT_ARG_OBJ, {.u_obj = KT_ROM_NONE}},
    };
    kt_arg_val_t v[5];
    kt_arg_parse_all(n_args, pos, kw, 5, allowed, v);
    simplex_t s;
    s.f = v[0].u_obj;
    // Decided on the original argument, because after the conversion below a number looks like an
    // array too.
    s.scalar = !ulab_is_ndarray(v[1].u_obj) && !kt_obj_is_exact_type(v[1].u_obj, &kt_type_list) &&
               !kt_obj_is_exact_type(v[1].u_obj, &kt_type_tuple);
    s.x = ulab_contiguous(ulab_from_obj(v[1].u_obj), ULAB_FLOAT, true);
    if (s.x->ndim > 1 || s.x->len == 0) {
        kt_raise_ValueError(KT_ERROR_TEXT("x0 must be a number or a non-empty vector"));
    }
    size_t n = s.n = s.x->len;
    // A number arrives without axes and is turned into a vector of one element. The stride is in
    // bytes, four per float.
    s.x->ndim = 1;
    s.x->shape[0] = n;
    s.x->strides[0] = 4;
    double xatol = v[2].u_obj == KT_OBJ_NULL ? 1e-4 : kt_obj_get_float(v[2].u_obj);
    double fatol = v[3].u_obj == KT_OBJ_NULL ? 1e-4 : kt_obj_get_float(v[3].u_obj);
    kt_int_t maxiter = v[4].u_obj == kt_const_none ? (kt_int_t)(200 * n) : kt_obj_get_int(v[4].u_obj);
    s.points = m_new(double, m_size_mul(n + 1, n));
    s.values = m_new(double, n + 1);
    double *scratch = m_new(double, m_size_mul(n, 3));
    const float *x0 = ulab_floats(s.x);
    // The first simplex: x0 and a point 5% along each axis from it.
    for (size_t i = 0; i <= n; ++i) {
        for (size_t k = 0; k < n; ++k) {
            double c = x0[k];
            if (i == k + 1) {
                // Five percent of zero would leave the simplex flat along that axis, so a small
                // fixed offset is used. x0 = (2, 0) gives (2, 0), (2.1, 0) and (2, 0.00025).
                c = c != 0.0 ? c * 1.05 : 0.00025;
            }
            s.points[i * n + k] = c;
        }
    }
    // Evaluation waits until all points are built, because value_at overwrites s.x, the very array
    // that x0 points into.
    for (size_t i = 0; i <= n; ++i) {
        s.values[i] = value_at(&s, s.points + i * n);
    }
    order(&s);
    for (kt_int_t it = 0; it < maxiter && !small_enough(&s, xatol, fatol); ++it) {
        step(&s, scratch);
        order(&s);
    }
    // The result is a vector even when x0 was a number.
    ulab_ndarray_t *out = ulab_new_1d(ULAB_FLOAT, n);
    for (size_t k = 0; k < n; ++k) {
        ulab_floats(out)[k] = (float)s.points[k];
    }
    return KT_OBJ_FROM_PTR(out);
}
KT_DEFINE_CONST_FUN_OBJ_KW(optimize_fmin_obj, 2, optimize_fmin);

KT_CONSTINIT const kt_rom_map_elem_t optimize_globals_table[] = {
    {KT_ROM_QSTR(KT_QSTR___name__), KT_ROM_QSTR(KT_QSTR_optimize)},
    {KT_ROM_QSTR(KT_QSTR_bisect), KT_ROM_PTR(&optimize_bisect_obj)},
    {KT_ROM_QSTR(KT_QSTR_fmin), KT_ROM_PTR(&optimize_fmin_obj)},
    {KT_ROM_QSTR(KT_QSTR_newton), KT_ROM_PTR(&optimize_newton_obj)},
};
KT_DEFINE_CONST_DICT(optimize_globals, optimize_globals_table);

} // namespace

extern const kt_obj_module_t ulab_optimize_module;
KT_DEFINE_CONST_MODULE(ulab_optimize_module, optimize_globals);
