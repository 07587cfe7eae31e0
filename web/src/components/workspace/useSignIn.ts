// The sign-in state of the run: the configuration and the restore, both started at mount and
// neither waiting for the other, the signed-in account and Prism mode.
import { useCallback, useEffect, useRef, useState } from "react";
import { useAuthApi, type Account, type AuthConfiguration } from "../account/authApi";

export interface SignIn {
  account: Account | null;
  /** The configuration call has settled. */
  configured: boolean;
  configuration: AuthConfiguration;
  /** The restore call has not settled. */
  restoring: boolean;
  /** Text of a failed configuration or restore call. */
  startError: string;
  /** The workspace without a Microsoft sign-in. */
  prismMode: boolean;
  /** Prism mode from the start-up screen: a restore settling later leaves the account empty. */
  choosePreviewEarly(): void;
  /** Prism mode from the sign-in screen. */
  choosePreview(): void;
  signedIn(account: Account): void;
  /** After the profile dialog's sign-out: no account, Prism mode off. */
  signedOut(): void;
}

export function useSignIn(): SignIn {
  const auth = useAuthApi();
  const [account, setAccount] = useState<Account | null>(null);
  const [configured, setConfigured] = useState(false);
  const [configuration, setConfiguration] = useState<AuthConfiguration>({ configured: false, clientId: null, previewAllowed: true });
  const [restoring, setRestoring] = useState(true);
  const [startError, setStartError] = useState("");
  const [prismMode, setPrismMode] = useState(false);
  const prismChosenEarly = useRef(false);

  useEffect(() => {
    let current = true;
    void auth.configuration().then((result) => {
      if (!current) return;
      if (result.ok) setConfiguration(result.value);
      else setStartError(result.message);
      setConfigured(true);
    });
    void auth.restore().then((result) => {
      if (!current) return;
      if (result.ok) {
        if (!prismChosenEarly.current) {
          setAccount(result.value);
          if (result.value) setConfiguration((c) => ({ ...c, previewAllowed: false }));
        }
      } else setStartError(result.message);
      setRestoring(false);
    });
    return () => {
      current = false;
    };
  }, [auth]);

  const { previewAllowed } = configuration;
  const choosePreviewEarly = useCallback(() => {
    if (!previewAllowed) return;
    prismChosenEarly.current = true;
    setPrismMode(true);
  }, [previewAllowed]);
  const choosePreview = useCallback(() => {
    if (previewAllowed) setPrismMode(true);
  }, [previewAllowed]);
  const signedIn = useCallback((signedInAccount: Account) => {
    setAccount(signedInAccount);
    setConfiguration((c) => ({ ...c, previewAllowed: false }));
    setStartError("");
  }, []);
  const signedOut = useCallback(() => {
    setAccount(null);
    setPrismMode(false);
  }, []);

  return { account, configured, configuration, restoring, startError, prismMode, choosePreviewEarly, choosePreview, signedIn, signedOut };
}
