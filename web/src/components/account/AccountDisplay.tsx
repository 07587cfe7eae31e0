// The account lines of the profile panel: face, name and how the profile is known.
import type { Account } from "./authApi";
import { profileHeading, profileStatus } from "../../logic/account/profile";
import type { PublicProfile } from "../../logic/records";
import { ProfileAvatar } from "./ProfileAvatar";

export function AccountDisplay({
  account,
  publicProfile,
  skin,
}: {
  account: Account | null;
  publicProfile: PublicProfile | undefined;
  skin: string | undefined;
}) {
  return (
    <div className="account-display">
      <ProfileAvatar skin={skin} />
      <div>
        <h2 className="account-name">{profileHeading(account, publicProfile)}</h2>
        <p className={account ? "account-status connected" : "account-status"}>
          <span className="account-dot" aria-hidden="true" />
          {profileStatus(account, publicProfile)}
        </p>
      </div>
    </div>
  );
}
