// The spring and bounce curves shared by script animations and the stylesheet (--ease-spring,
// --ease-bounce hold the same points).

export const SPRING_EASING =
  "linear(0, 0.006, 0.025 2.8%, 0.101 6.1%, 0.539 18.9%, 0.721 25.3%, 0.849 31.5%, 0.937 38.1%, 0.968 41.8%, 0.991 45.7%, 1.006 50.1%, 1.015 55%, 1.017 63.9%, 1.001 85.9%, 1)";

export const BOUNCE_EASING =
  "linear(0, 0.009, 0.035 2.1%, 0.141 4.4%, 0.723 12.9%, 0.938 16.7%, 1.017 19.4%, 1.067, 1.099 24.3%, 1.108 26%, 1.1 27.7%, 1.078 30.1%, 1.049 32.5%, 0.991 37.7%, 0.977 40.8%, 0.974 43.5%, 0.979 47.2%, 0.997 55.8%, 1.003 61.7%, 1.002 74.3%, 1)";

/** Asked anew at the start of every animation: the preference can change while the program runs. */
export function prefersReducedMotion(): boolean {
  return typeof window !== "undefined" && window.matchMedia("(prefers-reduced-motion: reduce)").matches;
}
