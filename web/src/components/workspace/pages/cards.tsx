// Instance cards and project cards shared by the pages.
import { Download, ExternalLink, Package, Play } from "lucide-react";
import { useState } from "react";
import type { SearchHit } from "../../../logic/catalogue";
import type { LauncherInstance } from "../../../logic/records";
import { formatCount, loaderNames } from "../display";
import type { NavigationActions } from "../launcherApi";
import type { ContentOperations } from "../../content/useContentOperations";
import "./cards.css";

export const MODRINTH_PAGE = "https://modrinth.com";
/** The artwork behind every default cover; the variant's class places and tints it. */
export const LANDSCAPE = "/artwork/overworld.png";

export function InstanceCard({ navigation, instance }: { navigation: NavigationActions; instance: LauncherInstance }) {
  const open = () => navigation.openInstancePage(instance);
  return (
    <article className="instance-card">
      <button type="button" className={`instance-cover landscape-${instance.cover}`} aria-label={`${instance.name} öffnen`} onClick={open}>
        {instance.coverImage ? (
          <img className="cover-image" src={instance.coverImage} alt="" />
        ) : (
          <img className="landscape" src={LANDSCAPE} alt="" decoding="async" />
        )}
        <span className="tag instance-loader">{loaderNames[instance.loader]}</span>
      </button>
      <div className="instance-card-body">
        <div>
          <button type="button" className="instance-name" onClick={open}>
            {instance.name}
          </button>
          <small>
            {instance.version} · {instance.content.length} Projekte
          </small>
        </div>
        <button type="button" className="play-button" aria-label={`${instance.name} spielen`} title={`${instance.name} spielen`} onClick={() => navigation.openLaunch(instance)}>
          <Play size={17} aria-hidden="true" />
        </button>
      </div>
    </article>
  );
}

export interface ProjectCardProps {
  project: SearchHit;
  added: boolean;
  busy: boolean;
  onAdd: () => void;
}

export function ProjectCard({ project, added, busy, onAdd }: ProjectCardProps) {
  const [iconFailed, setIconFailed] = useState(false);
  return (
    <article className="project-card">
      <div className="project-head">
        {project.icon_url && !iconFailed ? (
          <img className="project-icon" src={project.icon_url} alt="" loading="lazy" onError={() => setIconFailed(true)} />
        ) : (
          <span className="project-icon placeholder" aria-hidden="true">
            <Package size={18} />
          </span>
        )}
        <div className="project-title">
          <strong>{project.title}</strong>
          <small>von {project.author}</small>
        </div>
        <a
          className="icon-button"
          href={`${MODRINTH_PAGE}/${encodeURIComponent(project.project_type)}/${encodeURIComponent(project.slug)}`}
          target="_blank"
          rel="noreferrer noopener"
          aria-label="Auf Modrinth ansehen"
          title="Auf Modrinth ansehen"
        >
          <ExternalLink size={14} aria-hidden="true" />
        </a>
      </div>
      <p className="project-description">{project.description}</p>
      <div className="project-foot">
        <span className="project-downloads">
          <Download size={13} aria-hidden="true" /> {formatCount(project.downloads)}
        </span>
        {added ? (
          <button type="button" className="button small added" disabled>
            Hinzugefügt
          </button>
        ) : (
          <button type="button" className="button small primary" disabled={busy} onClick={onAdd}>
            {project.project_type === "modpack" ? "Als Instanz" : "Hinzufügen"}
          </button>
        )}
      </div>
    </article>
  );
}

/** A project card whose add button goes to the content operations for the target instance. */
export function CatalogueCard({
  instances,
  busy,
  content,
  project,
  targetId,
}: {
  instances: LauncherInstance[];
  /** A long operation runs. */
  busy: boolean;
  content: ContentOperations;
  project: SearchHit;
  targetId: string | undefined;
}) {
  const target = instances.find((instance) => instance.id === targetId);
  const added = target?.content.some((item) => item.id === project.project_id) ?? false;
  return (
    <ProjectCard project={project} added={added} busy={busy} onAdd={() => content.addProject(project, targetId)} />
  );
}
