// @vitest-environment jsdom
import { act, fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { createUpdateService, UPDATE_TEXTS, type DownloadEvent, type Updater } from "../../logic/update/update";
import "../../test/dom";
import { recordingShell } from "../../test/recordingShell";
import { UpdatePanel } from "./UpdatePanel";

const settle = () => act(async () => {});

// An updater whose download waits for the test to send events and finish.
function scripted(check: () => Promise<{ version: string } | null> = async () => ({ version: "0.4.5" })) {
  let send!: (event: DownloadEvent) => void;
  let finish!: (error?: unknown) => void;
  const updater: Updater = {
    check: vi.fn(check),
    downloadAndInstall: vi.fn(
      (_u, onEvent) =>
        new Promise<void>((resolve, reject) => {
          send = onEvent;
          finish = (error) => (error === undefined ? resolve() : reject(error));
        }),
    ),
    close: vi.fn(async () => {}),
    restart: vi.fn(async () => {}),
  };
  return { updater, send: (e: DownloadEvent) => act(() => send(e)), finish: (error?: unknown) => act(async () => finish(error)) };
}

async function panel(script = scripted(), prepare = vi.fn(async () => ({ ok: true }))) {
  const service = createUpdateService({ updater: script.updater, desktop: true });
  render(<UpdatePanel prepare={prepare} service={service} />, { wrapper: recordingShell().wrapper });
  return { service, prepare, ...script };
}

const status = () => screen.getByRole("status").textContent;
const bar = () => screen.queryByRole("progressbar", { name: "Update-Download" });

describe("UpdatePanel", () => {
  it("in the browser preview says where updates install and cannot check", () => {
    const script = scripted();
    const service = createUpdateService({ updater: script.updater, desktop: false });
    render(<UpdatePanel prepare={async () => ({ ok: true })} service={service} />, { wrapper: recordingShell({ desktop: false }).wrapper });
    expect(status()).toBe("Update-Installation ist in der Desktop-App verfügbar.");
    expect((screen.getByRole("button", { name: "Nach Updates suchen" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.queryByRole("button", { name: "Update installieren" })).toBeNull();
  });

  it("checks on request and says there is no update", async () => {
    await panel(scripted(async () => null));
    expect(status()).toBe(UPDATE_TEXTS.initial);
    fireEvent.click(screen.getByRole("button", { name: "Nach Updates suchen" }));
    await settle();
    expect(status()).toBe("Du verwendest die neueste veröffentlichte Version.");
    expect(screen.queryByRole("button", { name: "Update installieren" })).toBeNull();
  });

  it("offers a found update; 'Später' changes nothing; confirming saves, downloads with progress and restarts", async () => {
    const { prepare, updater, send, finish } = await panel();
    fireEvent.click(screen.getByRole("button", { name: "Nach Updates suchen" }));
    await settle();
    expect(status()).toBe("Kest 0.4.5 ist verfügbar.");

    fireEvent.click(screen.getByRole("button", { name: "Update installieren" }));
    expect(screen.getByRole("dialog", { name: "Kest 0.4.5 installieren" }).textContent).toContain(
      "Das Update wird heruntergeladen und geprüft. Anschließend startet Kest neu.",
    );
    fireEvent.click(screen.getByRole("button", { name: "Später" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(prepare).not.toHaveBeenCalled();
    expect(screen.getByRole("button", { name: "Update installieren" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Update installieren" }));
    fireEvent.click(screen.getByRole("button", { name: "Installieren und neu starten" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    await settle();
    expect(prepare).toHaveBeenCalledTimes(1);
    expect(updater.downloadAndInstall).toHaveBeenCalledTimes(1);
    expect((screen.getByRole("button", { name: "Update installieren" }) as HTMLButtonElement).disabled).toBe(true);
    expect((screen.getByRole("button", { name: "Nach Updates suchen" }) as HTMLButtonElement).disabled).toBe(true);

    send({ event: "Started", data: { contentLength: 1000 } });
    expect(status()).toBe("Update wird heruntergeladen und geprüft …");
    expect(bar()?.getAttribute("value")).toBe("0");
    send({ event: "Progress", data: { chunkLength: 250 } });
    expect(bar()?.getAttribute("value")).toBe("25");
    send({ event: "Progress", data: { chunkLength: 900 } });
    expect(bar()?.getAttribute("value")).toBe("100");
    await finish();
    expect(updater.restart).toHaveBeenCalledTimes(1);
  });

  it("shows no bar for a download without a total, and the failure text after a failed download", async () => {
    const { send, finish } = await panel();
    fireEvent.click(screen.getByRole("button", { name: "Nach Updates suchen" }));
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Update installieren" }));
    fireEvent.click(screen.getByRole("button", { name: "Installieren und neu starten" }));
    await settle();
    send({ event: "Started", data: { contentLength: null } });
    send({ event: "Progress", data: { chunkLength: 4096 } });
    expect(status()).toBe("Update wird heruntergeladen und geprüft …");
    expect(bar()).toBeNull();
    await finish("Die Signatur des Updates ist ungültig.");
    expect(status()).toBe(UPDATE_TEXTS.installFailed);
    expect(bar()).toBeNull();
    expect((screen.getByRole("button", { name: "Update installieren" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("a failed save stops the installation before any download", async () => {
    const { updater } = await panel(scripted(), vi.fn(async () => ({ ok: false })));
    fireEvent.click(screen.getByRole("button", { name: "Nach Updates suchen" }));
    await settle();
    fireEvent.click(screen.getByRole("button", { name: "Update installieren" }));
    fireEvent.click(screen.getByRole("button", { name: "Installieren und neu starten" }));
    await settle();
    expect(updater.downloadAndInstall).not.toHaveBeenCalled();
    expect(status()).toBe(UPDATE_TEXTS.installFailed);
  });
});
