// Confetti for ticked to-dos (a burst) and for an all-done view (a rain). Each piece is one element
// animated by the browser's animation engine; it removes itself when its animation ends.

import { prefersReducedMotion } from "./motion";

export const CONFETTI_COLORS = ["#f472b6", "#fbbf24", "#a3e635", "#38bdf8", "#c084fc", "#fb923c"] as const;

const FALLBACK_ACCENT = "#2dd4bf";
const PIECE_EASING = "cubic-bezier(0.2, 0.7, 0.4, 1)";

export interface ConfettiPiece {
  readonly width: number;
  readonly height: number;
  readonly color: string;
  readonly pill: boolean;
  readonly duration: number;
  readonly delay?: number;
  readonly keyframes: Keyframe[];
}

/** A piece with the place it starts from, in window pixels. */
export interface PlacedPiece {
  readonly x: number;
  readonly y: number;
  readonly piece: ConfettiPiece;
}

type Random = () => number;

function colourAt(index: number): string {
  return CONFETTI_COLORS[index % CONFETTI_COLORS.length] as string;
}

export function burstPieces(
  centre: { x: number; y: number },
  accent: string,
  count = 14,
  random: Random = Math.random,
): PlacedPiece[] {
  return Array.from({ length: count }, (_, i) => {
    const angle = (i / count) * Math.PI * 2 + random() * 0.4;
    const distance = 16 + random() * 18;
    const dx = Math.cos(angle) * distance;
    const dy = Math.sin(angle) * distance;
    const side = 3 + random() * 3;
    const shift = (x: number, y: number) => `translate(calc(-50% + ${x}px), calc(-50% + ${y}px))`;
    return {
      ...centre,
      piece: {
        width: side,
        height: side,
        color: i % 3 === 0 ? accent : colourAt(i),
        pill: random() > 0.4,
        duration: 520 + random() * 260,
        keyframes: [
          { transform: "translate(-50%, -50%) scale(0.4)", opacity: 1 },
          { offset: 0.55, transform: `${shift(dx, dy)} scale(1)`, opacity: 1 },
          { transform: `${shift(1.15 * dx, dy + 10)} scale(0.6)`, opacity: 0 },
        ],
      },
    };
  });
}

export function rainPieces(
  view: { width: number; height: number },
  count = 70,
  random: Random = Math.random,
): PlacedPiece[] {
  return Array.from({ length: count }, (_, r) => {
    const x = random() * view.width;
    const drift = (random() - 0.5) * 80;
    const spin = (random() - 0.5) * 720;
    const fall = view.height * (0.6 + random() * 0.5);
    return {
      x,
      y: -12,
      piece: {
        width: 5 + random() * 3,
        height: 8 + random() * 5,
        color: colourAt(r),
        pill: r % 5 === 0,
        duration: 1400 + random() * 900,
        delay: random() * 350,
        keyframes: [
          { transform: "translate(0px, 0px) rotate(0deg)", opacity: 1 },
          {
            offset: 0.6,
            transform: `translate(${0.6 * drift}px, ${0.55 * fall}px) rotate(${0.5 * spin}deg)`,
            opacity: 1,
          },
          { transform: `translate(${drift}px, ${fall}px) rotate(${spin}deg)`, opacity: 0 },
        ],
      },
    };
  });
}

export function spawnConfettiPiece(x: number, y: number, piece: ConfettiPiece): HTMLSpanElement {
  const span = document.createElement("span");
  span.className = "confetti";
  Object.assign(span.style, {
    left: `${x}px`,
    top: `${y}px`,
    width: `${piece.width}px`,
    height: `${piece.height}px`,
    background: piece.color,
    borderRadius: piece.pill ? "9999px" : "1.5px",
  });
  document.body.appendChild(span);
  const animation = span.animate(piece.keyframes, {
    duration: piece.duration,
    delay: piece.delay ?? 0,
    easing: PIECE_EASING,
    fill: "backwards",
  });
  const remove = () => span.remove();
  animation.addEventListener("finish", remove);
  animation.addEventListener("cancel", remove);
  return span;
}

function spawnAll(pieces: readonly PlacedPiece[]): void {
  for (const { x, y, piece } of pieces) spawnConfettiPiece(x, y, piece);
}

export function burstConfetti(element: Element, count = 14): void {
  if (prefersReducedMotion()) return;
  const box = element.getBoundingClientRect();
  const accent = getComputedStyle(element).getPropertyValue("--accent").trim() || FALLBACK_ACCENT;
  spawnAll(burstPieces({ x: box.left + box.width / 2, y: box.top + box.height / 2 }, accent, count));
}

export function rainConfetti(count = 70): void {
  if (prefersReducedMotion()) return;
  spawnAll(rainPieces({ width: window.innerWidth, height: window.innerHeight }, count));
}
