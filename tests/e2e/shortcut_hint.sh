# Sourced inside the display by the end-to-end scripts (after wait.sh and probe.sh): what the "⋯"
# menu's "Quick add shortcut" entry shows beside it, read through the page probe.
shortcut_hint() { # probe folder
  probe "$1" 'const button = document.querySelector("[title=\"More options\"]"); const menu = () => document.querySelector("[role=menu][aria-label=\"More options\"]"); if (!menu()) button.click(); for (let i = 0; i < 120 && !menu(); i++) await new Promise((r) => requestAnimationFrame(r)); const row = [...menu().querySelectorAll("*")].find((e) => e.textContent.trim().startsWith("Quick add shortcut") && e.querySelector(".menu-hint")); row?.scrollIntoView(); const hint = row?.querySelector(".menu-hint")?.textContent ?? null; return hint'
}

# Opens the recorder from that entry and prints its caps while no key is pressed, space-separated.
recorder_caps() { # probe folder
  probe "$1" 'const caps = () => document.querySelector(".recorder-caps"); if (!caps()) { const menu = document.querySelector("[role=menu][aria-label=\"More options\"]"); if (!menu) document.querySelector("[title=\"More options\"]").click(); for (let i = 0; i < 120 && !document.querySelector("[role=menu][aria-label=\"More options\"]"); i++) await new Promise((r) => requestAnimationFrame(r)); const row = [...document.querySelectorAll("[role=menu][aria-label=\"More options\"] *")].find((e) => e.textContent.trim().startsWith("Quick add shortcut") && e.querySelector(".menu-hint")); row.click(); for (let i = 0; i < 120 && !caps(); i++) await new Promise((r) => requestAnimationFrame(r)); } return [...caps().querySelectorAll("kbd")].map((k) => k.textContent).join(" ")'
}
