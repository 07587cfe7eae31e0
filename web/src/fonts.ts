// The style sheet's font lists name fonts that the interface does not ship. WebKitGTK looks a
// missing family up again (a fontconfig match and an alias check) for every size and weight it
// draws: over a hundred lookups on the first workspace frame. The lists are cut once, while the
// start-up screen holds, to their installed families and the generic one: the same font is drawn,
// without the lookups.

/** The custom properties of the style sheet that hold font lists, each ending in a generic family. */
export const FONT_LISTS = ["--font-ui", "--font-mono"] as const;

const SAMPLE = "mmmmmmmmmmlli1WQ@#";
const BASELINES = ["monospace", "serif"];

/** The families of a list as written, the generic one last. */
export const familiesOf = (list: string) =>
  list
    .split(",")
    .map((family) => family.trim())
    .filter(Boolean);

/** The fonts whose sample widths tell whether each family is drawn: one per family and baseline. */
export function probeFonts(families: readonly string[]): string[] {
  const font = (family: string) => BASELINES.map((generic) => `72px ${family ? `${family}, ` : ""}${generic}`);
  return ["", ...families].flatMap(font);
}

/**
 * `list` without the named families that are not drawn, given the sample widths of `probeFonts`
 * for the list's named families. A family is drawn when its width differs from a baseline's.
 */
export function installedFontList(list: string, widths: readonly number[]): string {
  const families = familiesOf(list);
  const generic = families.pop();
  if (!generic || widths.length !== BASELINES.length * (families.length + 1)) return list;
  const kept = families.filter((_, i) =>
    BASELINES.some((_, b) => widths[BASELINES.length * (i + 1) + b] !== widths[b]),
  );
  return kept.length === families.length ? list : [...kept, generic].join(", ");
}

/** Widths of the sample in each font, laid out once in a hidden box of its own. */
function sampleWidths(fonts: readonly string[]): number[] {
  const box = document.createElement("div");
  box.setAttribute("aria-hidden", "true");
  box.style.cssText = "position:fixed;left:0;top:0;width:0;height:0;overflow:hidden;visibility:hidden;contain:strict;white-space:nowrap";
  const spans = fonts.map((font) => {
    const span = document.createElement("span");
    span.style.font = font;
    span.textContent = SAMPLE;
    return span;
  });
  box.append(...spans);
  document.body.append(box);
  const widths = spans.map((span) => span.getBoundingClientRect().width);
  box.remove();
  return widths;
}

/** Cuts the root element's font lists; does nothing where the style sheet sets none. */
export function keepInstalledFonts(root: HTMLElement = document.documentElement) {
  const style = getComputedStyle(root);
  for (const name of FONT_LISTS) {
    const list = style.getPropertyValue(name).trim();
    if (!list) continue;
    const kept = installedFontList(list, sampleWidths(probeFonts(familiesOf(list).slice(0, -1))));
    if (kept !== list) root.style.setProperty(name, kept);
  }
}
