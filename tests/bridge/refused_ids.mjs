// Instance IDs that the four UUID forms (simple, hyphenated, braced, URN) refuse, each with one fault.
export const LOWER = "67e55044-10b1-426f-9247-bb680e5fe0c8";
const SIMPLE = LOWER.replaceAll("-", "");

export const REFUSED_IDS = [
  ["empty", ""],
  ["a path", "../../etc"],
  // hyphenated
  ["a leading blank", ` ${LOWER}`],
  ["a trailing blank", `${LOWER} `],
  ["35 characters", LOWER.slice(0, 35)],
  ["37 characters", `${LOWER}0`],
  ["moved hyphens", "67e5504-410b1-426f-9247-bb680e5fe0c8"],
  ["a plus sign", `+${LOWER.slice(1)}`],
  ["a letter past f", `${LOWER.slice(0, 35)}g`],
  ["an underscore for a hyphen", LOWER.replace("-", "_")],
  ["blanks for hyphens", LOWER.replaceAll("-", " ")],
  ["36 characters but 37 bytes", `${LOWER.slice(0, 35)}ä`],
  ["a line break at the end", `${LOWER}\n`],
  // simple
  ["31 digits", SIMPLE.slice(0, 31)],
  ["33 digits", `${SIMPLE}0`],
  ["a simple form with a letter past f", `${SIMPLE.slice(0, 31)}z`],
  ["0x", `0x${SIMPLE.slice(2)}`],
  ["0x before 32 digits", `0x${SIMPLE}`],
  ["a blank inside the simple form", `${SIMPLE.slice(0, 16)} ${SIMPLE.slice(17)}`],
  // braced
  ["no closing brace", `{${LOWER}`],
  ["no opening brace", `${LOWER}}`],
  ["a blank for the closing brace", `{${LOWER} `],
  ["braces the wrong way round", `}${LOWER}{`],
  ["parentheses", `(${LOWER})`],
  ["square brackets", `[${LOWER}]`],
  ["the simple form in braces", `{${SIMPLE}}`],
  ["a braced form with a letter past f", `{${LOWER.slice(0, 35)}x}`],
  // URN
  ["urn:uuid: and the simple form", `urn:uuid:${SIMPLE}`],
  ["urn:uuid: and the braced form", `urn:uuid:{${LOWER}}`],
  ["urn:uid:", `urn:uid:${LOWER}`],
  ["urn-uuid:", `urn-uuid:${LOWER}`],
  ["uri:uuid:", `uri:uuid:${LOWER}`],
  ["urn:uuid without its colon and a blank", `urn:uuid ${LOWER}`],
  ["a URN with a blank before it", ` urn:uuid:${LOWER}`],
  ["a URN with a letter past f", `urn:uuid:${LOWER.slice(0, 35)}q`],
];
