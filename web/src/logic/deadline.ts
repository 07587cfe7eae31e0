// A web request under a deadline and its caller's cancellation.

/**
 * Runs `request` with a signal that aborts after `ms` with a TimeoutError reading `text`, or with
 * the reason of `signal` when that aborts first. Once the signal is aborted, a failure of the
 * request is that reason: WebKitGTK's fetch rejects with an AbortError of its own ("Fetch is
 * aborted") instead of the signal's reason, as the standard asks.
 */
export async function withDeadline<T>(
  ms: number,
  text: string,
  signal: AbortSignal | undefined,
  request: (signal: AbortSignal) => Promise<T>,
): Promise<T> {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(new DOMException(text, "TimeoutError")), ms);
  const cancel = () => controller.abort(signal?.reason);
  if (signal?.aborted) cancel();
  else signal?.addEventListener("abort", cancel, { once: true });
  try {
    return await request(controller.signal);
  } catch (reason) {
    throw controller.signal.aborted ? controller.signal.reason : reason;
  } finally {
    clearTimeout(timer);
    signal?.removeEventListener("abort", cancel);
  }
}
