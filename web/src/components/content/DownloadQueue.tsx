// The download list of this session, shown in the settings page's category "Downloads".
import { jobTitle, progressLine, type DownloadJob } from "../../logic/content/jobs";
import { fileCount } from "../../logic/content/texts";
import "./downloads.css";

const LISTED_PATHS = 80;

function JobView({ job }: { job: DownloadJob }) {
  const count = job.files.length;
  return (
    <li className={`download-job ${job.status}`}>
      <strong>
        {jobTitle[job.status]} · {fileCount(count)}
      </strong>
      <progress aria-label="Installationsfortschritt" max={Math.max(count, 1)} value={job.status === "complete" ? count : job.index} />
      {job.status === "running" && <span className="download-line">{progressLine(job)}</span>}
      <details>
        <summary>Dateien anzeigen</summary>
        <ul>
          {job.files.slice(0, LISTED_PATHS).map((path, at) => (
            <li key={at}>{path}</li>
          ))}
        </ul>
        {count > LISTED_PATHS && <p>Weitere {fileCount(count - LISTED_PATHS)}.</p>}
      </details>
    </li>
  );
}

export function DownloadQueue({ jobs }: { jobs: readonly DownloadJob[] }) {
  return (
    <section className="download-queue">
      <h3>Download-Warteschlange</h3>
      <p>Eine Installation wird als geprüfter Vorgang übernommen. Bei einem Fehler bleiben die bisherigen Dateien erhalten.</p>
      {jobs.length === 0 ? (
        <p className="empty">Noch keine Downloads in dieser Sitzung.</p>
      ) : (
        <ul className="download-jobs">
          {jobs.map((job) => (
            <JobView key={job.id} job={job} />
          ))}
        </ul>
      )}
    </section>
  );
}
