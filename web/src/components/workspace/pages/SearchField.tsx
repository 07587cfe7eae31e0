// A search input with its icon, and an optional clear button.
import { Search, X } from "lucide-react";

export interface SearchFieldProps {
  value: string;
  label: string;
  placeholder: string;
  onChange(value: string): void;
  /** Shown while the field is not empty. */
  clearLabel?: string;
  onClear?(): void;
}

export function SearchField({ value, label, placeholder, onChange, clearLabel, onClear }: SearchFieldProps) {
  return (
    <label className="search-field">
      <Search size={15} aria-hidden="true" />
      <input type="search" value={value} placeholder={placeholder} aria-label={label} onChange={(event) => onChange(event.target.value)} />
      {value !== "" && onClear && (
        <button type="button" className="icon-button" aria-label={clearLabel} onClick={onClear}>
          <X size={14} aria-hidden="true" />
        </button>
      )}
    </label>
  );
}
