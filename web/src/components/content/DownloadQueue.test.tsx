import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import type { DownloadJob } from "../../logic/content/jobs";
import { DownloadQueue } from "./DownloadQueue";

const job = (fields: Partial<DownloadJob>): DownloadJob => ({ id: "j", status: "queued", files: ["mods/a.jar", "mods/b.jar"], index: 0, bytes: 0, totalBytes: null, ...fields });
const text = (html: string) => html.replace(/<[^>]+>/g, "|").replace(/\|+/g, "|");

describe("DownloadQueue", () => {
  it("says when there are no downloads", () => {
    expect(text(renderToStaticMarkup(<DownloadQueue jobs={[]} />))).toContain("|Noch keine Downloads in dieser Sitzung.|");
  });

  it.each<[Partial<DownloadJob>, string, string, string | null]>([
    [{ status: "queued" }, "Vorbereitet · 2 Dateien", 'max="2" value="0"', null],
    [{ status: "running", index: 1, bytes: 12 * 1_048_576, totalBytes: 32_000_000 }, "Wird geladen · 2 Dateien", 'max="2" value="1"', "mods/b.jar · 12.0 MB / 30.5 MB"],
    [{ status: "running", bytes: 524_288 }, "Wird geladen · 2 Dateien", 'value="0"', "mods/a.jar · 0.5 MB"],
    [{ status: "failed", index: 1 }, "Fehlgeschlagen · 2 Dateien", 'value="1"', null],
    [{ status: "complete" }, "Installiert · 2 Dateien", 'value="2"', null],
    [{ status: "complete", files: [] }, "Installiert · 0 Dateien", 'max="1" value="0"', null],
    [{ status: "complete", files: ["mods/a.jar"] }, "Installiert · 1 Datei", 'max="1" value="1"', null],
  ])("shows a job %j", (fields, title, bar, line) => {
    const html = renderToStaticMarkup(<DownloadQueue jobs={[job(fields)]} />);
    expect(text(html)).toContain(`|${title}|`);
    expect(html).toContain(bar);
    if (line) expect(text(html)).toContain(`|${line}|`);
    else expect(html).not.toContain("download-line");
  });

  it.each([
    [83, "|Weitere 3 Dateien.|"],
    [81, "|Weitere 1 Datei.|"],
  ])("lists the first 80 of %i paths and counts the rest", (count, rest) => {
    const files = Array.from({ length: count }, (_, i) => `mods/m${i}.jar`);
    const html = text(renderToStaticMarkup(<DownloadQueue jobs={[job({ files })]} />));
    expect(html).toContain("|mods/m79.jar|");
    expect(html).not.toContain("mods/m80.jar");
    expect(html).toContain(rest);
  });
});
