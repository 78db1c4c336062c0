// The frame kernels' TwoFilters (frame_kernel_body.h) for the AVX2 and
// AVX-512 builds: both filters of a stage in one 256-bit register. Included
// inside the target region and the anonymous namespace of each of those
// files, so that each build has copies of its own. Nothing here includes a
// header: the including file brings them in.

// The two filters of a stage in one 256-bit register: the up filter's two
// channels in the low half, the down filter's in the high half.
struct TwoFilters {
  __m256d v;
  static KERNEL_INLINE TwoFilters join(__m128d up, __m128d down) {
    return {_mm256_insertf128_pd(_mm256_castpd128_pd256(up), down, 1)};
  }
  static KERNEL_INLINE __m128d up(TwoFilters x) { return _mm256_castpd256_pd128(x.v); }
  static KERNEL_INLINE __m128d down(TwoFilters x) { return _mm256_extractf128_pd(x.v, 1); }
  static KERNEL_INLINE TwoFilters broadcast(const __m128d& c) { return {_mm256_broadcast_pd(&c)}; }
  static KERNEL_INLINE TwoFilters add(TwoFilters a, TwoFilters b) {
    return {_mm256_add_pd(a.v, b.v)};
  }
  static KERNEL_INLINE TwoFilters sub(TwoFilters a, TwoFilters b) {
    return {_mm256_sub_pd(a.v, b.v)};
  }
  static KERNEL_INLINE TwoFilters mul(TwoFilters a, TwoFilters b) {
    return {_mm256_mul_pd(a.v, b.v)};
  }
  static KERNEL_INLINE TwoFilters bitAnd(TwoFilters a, TwoFilters b) {
    return {_mm256_and_pd(a.v, b.v)};
  }
  // ~a & b
  static KERNEL_INLINE TwoFilters bitAndNot(TwoFilters a, TwoFilters b) {
    return {_mm256_andnot_pd(a.v, b.v)};
  }
  static KERNEL_INLINE TwoFilters magnitude(TwoFilters a) {
    return {_mm256_andnot_pd(_mm256_set1_pd(-0.0), a.v)};
  }
  static KERNEL_INLINE TwoFilters atMost(TwoFilters a, double limit) {
    return {_mm256_cmp_pd(a.v, _mm256_set1_pd(limit), _CMP_LE_OS)};
  }
  static KERNEL_INLINE TwoFilters below(TwoFilters a, double limit) {
    return {_mm256_cmp_pd(a.v, _mm256_set1_pd(limit), _CMP_LT_OS)};
  }
  static KERNEL_INLINE bool all(TwoFilters mask) { return _mm256_movemask_pd(mask.v) == 15; }
};
