# Sourced inside the display by the end-to-end scripts (after wait.sh and probe.sh): what the "⋯"
# menu's "Quick add shortcut" entry shows beside it, read through the page probe.
shortcut_hint() { # probe folder
  probe "$1" 'const button = document.querySelector("[title=\"More options\"]"); const menu = () => document.querySelector("[role=menu][aria-label=\"More options\"]"); if (!menu()) button.click(); for (let i = 0; i < 120 && !menu(); i++) await new Promise((r) => requestAnimationFrame(r)); const row = [...menu().querySelectorAll("*")].find((e) => e.textContent.trim().startsWith("Quick add shortcut") && e.querySelector(".menu-hint")); row?.scrollIntoView(); const hint = row?.querySelector(".menu-hint")?.textContent ?? null; return hint'
}
