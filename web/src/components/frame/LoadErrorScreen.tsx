import "./load-error.css";

// Shown while the stored document cannot be read; nothing is saved until a retry loads it.
export function LoadErrorScreen({ error, onRetry }: { error: string; onRetry: () => void }) {
  return (
    <main className="boot-screen">
      <img src="/kest.svg" alt="Kest" width={56} height={56} />
      <h1>Daten konnten nicht geladen werden</h1>
      <p className="copyable" role="alert">
        {error}
      </p>
      <p>Deine vorhandenen Daten bleiben erhalten.</p>
      <button type="button" className="button primary" onClick={onRetry}>
        Erneut versuchen
      </button>
    </main>
  );
}
